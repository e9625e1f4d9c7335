// The settings file: parsing, writing and the atomic replace.
#include "platform/files/SettingsStore.h"
#include "platform/TextEncoding.h"

#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/Log.h"
#include "platform/files/Directories.h"
#include "platform/files/Paths.h"

namespace Olvarn
{

namespace
{

// Parse requires this exact line first, after a trailing CR is dropped; any other first line ends
// the read.
constexpr const char* kHeader = "OlvarnSettings 1";

unsigned char LowerByte(unsigned char c)
{
    // Only ASCII letters fold; bytes of 0x80 and above compare as they are.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

std::string Escape(const unsigned char* data, size_t size)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = data[i];
        // Spaces, control bytes, CR and LF are escaped, so a value never splits a line or adds a
        // field. '%' is escaped so that unescaping is exact. Example: space becomes "%20", '%'
        // becomes "%25", 0xE9 becomes "%E9".
        if (c < '!' || c > '~' || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::vector<unsigned char>& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(static_cast<unsigned char>(text[i]));
            continue;
        }
        // A '%' needs two characters after it: "%4" at the end fails, and "%41" at the end gives
        // 'A'.
        if (i + 2 >= text.size())
            return false;
        int hi = HexDigitValue(text[i + 1]), lo = HexDigitValue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
        i += 2;
    }
    // The size limit is checked after decoding, so it applies to the bytes, not the text.
    return out.size() <= SettingsStore::kMaxValueBytes;
}

bool ParseHex(const std::string& text, std::vector<unsigned char>& out)
{
    // An empty text is accepted and gives an empty value.
    if (text.size() % 2 != 0 || text.size() / 2 > SettingsStore::kMaxValueBytes)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexDigitValue(text[i]), lo = HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

bool ParseDWord(const std::string& text, std::vector<unsigned char>& out)
{
    // Ten digits at most keeps the sum below 10^10, so it cannot overflow 64 bits before the
    // 32-bit check.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return false;
    // Stored least significant byte first: 305419896 (0x12345678) becomes 78 56 34 12.
    out.resize(4);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
    return true;
}

// One "kind name value" line; false when it is not one.
bool ParseLine(const std::string& line, std::string& name, SettingsStore::Value& value)
{
    size_t first = line.find(' ');
    size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    // Exactly two spaces are allowed: "dword Volume 80". Escaping keeps spaces out of names and
    // strings, so a third space means the line is damaged.
    if (second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
        return false;
    std::string kind = line.substr(0, first);
    std::string text = line.substr(second + 1);
    std::vector<unsigned char> nameBytes;
    if (!Unescape(line.substr(first + 1, second - first - 1), nameBytes) || nameBytes.empty())
        return false;
    name.assign(nameBytes.begin(), nameBytes.end());
    if (kind == "dword") {
        value.mType = SettingsStore::kDWord;
        return ParseDWord(text, value.mData);
    }
    if (kind == "string") {
        value.mType = SettingsStore::kString;
        return Unescape(text, value.mData);
    }
    if (kind == "binary") {
        value.mType = SettingsStore::kBinary;
        return ParseHex(text, value.mData);
    }
    return false;
}

std::string FormatLine(const std::string& name, const SettingsStore::Value& value)
{
    std::string out;
    std::string escapedName = Escape(reinterpret_cast<const unsigned char*>(name.data()), name.size());
    const std::vector<unsigned char>& d = value.mData;
    // A DWORD whose data is not 4 bytes, and any type other than kString, is written as "binary",
    // so it loads back as kBinary.
    if (value.mType == SettingsStore::kDWord && d.size() == 4) {
        // d[3] is widened first so that shifting it by 24 cannot reach the sign bit of int.
        uint32_t v = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
        return "dword " + escapedName + " " + std::to_string(v);
    }
    if (value.mType == SettingsStore::kString)
        return "string " + escapedName + " " + Escape(d.data(), d.size());
    static const char kHex[] = "0123456789abcdef";
    out = "binary " + escapedName + " ";
    for (unsigned char c : d) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

} // namespace

bool SettingsStore::NameLess::operator()(const std::string& a, const std::string& b) const
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = LowerByte(static_cast<unsigned char>(a[i]));
        unsigned char cb = LowerByte(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    // When one name is a prefix of the other, the shorter sorts first: "ab" before "ABC". Names
    // equal ignoring ASCII case are one key.
    return a.size() < b.size();
}

std::string SettingsStore::PathForKey(const std::string& key)
{
    std::string path = Paths::ConfigHome();
    std::string part;
    // The appended '/' flushes the last part. Example: "Quendril\\..\\Tamberlo" gives the parts
    // Quendril and Tamberlo and drops "..".
    std::string native = Paths::ToNative(key) + "/";
    for (char c : native) {
        if (c != '/') {
            part += c;
            continue;
        }
        if (!part.empty() && part != "." && part != "..")
            path += "/" + part;
        part.clear();
    }
    return path + "/settings";
}

SettingsStore::ValueMap SettingsStore::Parse(const std::string& bytes, std::string* problem)
{
    ValueMap values;
    size_t pos = 0;
    bool header = true;
    size_t unread = 0;
    auto tell = [problem](const std::string& text) {
        if (problem)
            *problem = text;
    };
    // The problem is cleared first, so "" afterwards means nothing was lost.
    tell(std::string());
    if (bytes.empty()) {
        tell("it is empty");
        return values;
    }
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) {
            // The last line lost its end: the file was cut, so the line may be too.
            if (!header)
                ++unread;
            break;
        }
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        // Dropping a trailing CR lets files with LF-only line ends read too.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (header) {
            if (line != kHeader)
                break;
            header = false;
            continue;
        }
        std::string name;
        Value value;
        if (ParseLine(line, name, value))
            values[name] = std::move(value);
        else
            ++unread;
    }
    if (header)
        tell("it holds no settings of this program");
    else if (unread == 1)
        tell("1 line of it could not be read");
    else if (unread > 1)
        tell(std::to_string(unread) + " lines of it could not be read");
    return values;
}

std::string SettingsStore::Serialize(const ValueMap& values)
{
    std::string out = std::string(kHeader) + "\r\n";
    // Lines are written in NameLess order, so the same values always give the same bytes.
    for (const auto& [name, value] : values)
        out += FormatLine(name, value) + "\r\n";
    return out;
}

void SettingsStore::Load()
{
    // Every piece of state is reset, so a repeated Load never mixes files.
    mValues.clear();
    mUnsaved = false;
    mKeepAside = false;
    mLoadProblem.clear();
    mMovedTo.clear();
    // Without O_NONBLOCK a FIFO in the file's place would hold start-up in open() for ever.
    int fd = ::open(mPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return; // no settings yet
        const std::string reason = std::strerror(errno);
        struct stat info {
        };
        // A file the program may not read is still the player's: kept aside, never written over.
        mKeepAside = ::lstat(mPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        Damaged("it could not be read (" + reason + ")");
        return;
    }
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Damaged("it is not a regular file");
        return;
    }
    // At most kMaxFileBytes are read; a larger file is parsed from its start, and its values stay
    // loaded.
    std::string bytes(kMaxFileBytes, '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
        // A read cut short by a signal is retried. An error or the end of the file stops the loop
        // and keeps what was read.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    std::string problem;
    mValues = Parse(bytes, &problem);
    // The size message replaces any parse message.
    if (static_cast<size_t>(info.st_size) > kMaxFileBytes)
        problem = "it is larger than any settings file";
    if (problem.empty())
        return;
    // Kept as it was before the first write replaces it; an empty file holds nothing to keep.
    mKeepAside = done > 0;
    Damaged(problem);
}

void SettingsStore::Damaged(const std::string& reason)
{
    // The values that were read stay loaded; only the messages and the log record the damage.
    mLoadProblem = reason;
    mLastError = "settings damaged: " + mPath + ": " + reason;
    LogWrite(LogLevel::Warning, "%s", mLastError.c_str());
}

bool SettingsStore::Save()
{
    size_t slash = mPath.rfind('/');
    std::string folder = slash == std::string::npos ? "." : mPath.substr(0, slash);
    // When this fails, errno is what MakeFolders left.
    if (!Paths::MakeFolders(folder)) {
        mLastError = "cannot make the folder of " + mPath + ": " + std::strerror(errno);
        return false;
    }
    // The move comes before the write. If the write then fails, the file is already aside and
    // MovedTo names it. mKeepAside is cleared only after a move succeeds, so a failed move is
    // tried again on the next Save.
    if (mKeepAside) {
        mMovedTo = MoveAside(mPath);
        if (mMovedTo.empty()) {
            mLastError = "the file " + mPath + " could not be read as settings nor kept aside";
            return false;
        }
        mKeepAside = false;
    }
    if (!WriteFileAtomically(mPath, Serialize(mValues), &mLastError))
        return false;
    // Cleared only after a successful write, so a failed Save leaves the changes marked unsaved.
    mUnsaved = false;
    return true;
}

bool SettingsStore::Get(const std::string& name, Value& out) const
{
    // The look-up ignores case; out receives a copy.
    auto it = mValues.find(name);
    if (it == mValues.end())
        return false;
    out = it->second;
    return true;
}

bool SettingsStore::Set(const std::string& name, uint32_t type, const unsigned char* data, size_t size)
{
    auto it = mValues.find(name);
    // Unchanged only when the stored name matches exactly, not just ignoring case, and the type
    // and bytes are the same.
    if (it != mValues.end() && it->first == name && it->second.mType == type && it->second.mData.size() == size &&
        std::equal(data, data + size, it->second.mData.begin()))
        return false;
    Value value;
    value.mType = type;
    value.mData.assign(data, data + size);
    // Re-insert so a name written in another case takes the new spelling.
    mValues.erase(name);
    mValues.emplace(name, std::move(value));
    mUnsaved = true;
    return true;
}

bool SettingsStore::Remove(const std::string& name)
{
    // An absent name leaves mUnsaved as it was.
    if (mValues.erase(name) == 0)
        return false;
    mUnsaved = true;
    return true;
}

} // namespace Olvarn
