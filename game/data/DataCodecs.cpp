// Base64, the attribute parsers, the save transform and the number texts of the data files.
#include "data/DataCodecs.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/DataChecksum.h"

namespace tilvan
{

namespace
{

// Index i holds the character for the 6-bit value i.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Marks every byte outside the alphabet, including "=" padding, CR and LF, which decoding passes
// over.
const unsigned char kSkip = 0xFF;

struct DecodeTable {
    unsigned char mValue[256];
    DecodeTable()
    {
        std::memset(mValue, kSkip, sizeof mValue);
        for (int i = 0; i < 64; ++i)
            mValue[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
};

const DecodeTable& Table()
{
    // A function-local static is built once, on first use.
    static const DecodeTable table;
    return table;
}

bool DecodeWith(const DecodeTable& table, const char* text, size_t length, std::vector<unsigned char>& out)
{
    // The significant characters are counted first to size the output. Each full group of 4 gives
    // 3 bytes, a leftover 3 gives 2 and a leftover 2 gives 1, so "QUI=" (n = 3) gives 2 bytes.
    size_t n = 0;
    for (size_t i = 0; i < length; ++i)
        if (table.mValue[static_cast<unsigned char>(text[i])] != kSkip)
            ++n;
    size_t expected = 3 * (n / 4) + (n % 4 == 3 ? 2 : 0) + (n % 4 == 2 ? 1 : 0);
    out.clear();
    out.reserve(expected);
    unsigned accumulator = 0;
    int pending = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char v = table.mValue[static_cast<unsigned char>(text[i])];
        if (v == kSkip)
            continue;
        // Only the last 24 bits are kept. pending counts the bits not yet emitted, and each byte
        // is the top 8 of those bits, so 4 characters (24 bits) yield 3 bytes.
        accumulator = ((accumulator << 6) | v) & 0xFFFFFF;
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out.push_back(static_cast<unsigned char>(accumulator >> pending));
        }
    }
    return out.size() == expected;
}

std::string UpToNul(const std::vector<unsigned char>& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

} // namespace

// Every 3 input bytes become 4 characters, and a short last group is padded with "=". For example,
// "Ma" is bits 0x4D6100, giving "TWE=".
std::string Base64Encode(const unsigned char* bytes, size_t length)
{
    std::string out;
    // The reserve allows 4 characters per group plus a CR LF per 48 input bytes.
    out.reserve((length + 2) / 3 * 4 + (length / 48 + 1) * 2);
    size_t written = 0;
    for (size_t i = 0; i < length; i += 3) {
        size_t left = length - i;
        unsigned b0 = bytes[i];
        unsigned b1 = left > 1 ? bytes[i + 1] : 0;
        unsigned b2 = left > 2 ? bytes[i + 2] : 0;
        unsigned bits = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(bits >> 18) & 63];
        out += kAlphabet[(bits >> 12) & 63];
        out += left > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[bits & 63] : '=';
        written += 4;
        // A CR LF follows each 64 output characters (48 input bytes). The decoder skips these
        // breaks, and an output of exactly 64 characters ends with one.
        if (written % 64 == 0)
            out += "\r\n";
    }
    return out;
}

std::string Base64EncodeString(const std::string& text)
{
    return Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

bool Base64Decode(const char* text, size_t length, std::vector<unsigned char>& out)
{
    // A null text decodes to nothing and succeeds only when the stated length is 0.
    if (!text) {
        out.clear();
        return length == 0;
    }
    return DecodeWith(Table(), text, length, out);
}

std::string Base64DecodeToString(const char* text)
{
    std::vector<unsigned char> bytes;
    if (text)
        Base64Decode(text, std::strlen(text), bytes);
    // Whatever was decoded is kept, cut at its first NUL byte.
    return UpToNul(bytes);
}

std::string XmlBase64DecodeToString(const char* text)
{
    // This uses its own table, built the same way as Table().
    static const DecodeTable table;
    std::vector<unsigned char> bytes;
    if (text)
        DecodeWith(table, text, std::strlen(text), bytes);
    return UpToNul(bytes);
}

int ParseInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    // strtoll skips leading blanks, takes a sign and digits and stops at the first other
    // character; text with no digits gives 0.
    long long value = std::strtoll(text, nullptr, 10);
    // Values outside int saturate, so "3000000000" reads as INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float ParseFloat(const char* text)
{
    if (!text)
        return 0;
    // strtod also accepts forms such as "inf", "nan" and hexadecimal floats.
    double value = std::strtod(text, nullptr);
    // Narrowing a double outside float's range is undefined; saturate to the infinities instead.
    if (value > 3.4028234663852886e38)
        return HUGE_VALF;
    if (value < -3.4028234663852886e38)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

bool ParseBool(const char* text)
{
    return ParseInt(text) != 0;
}

void ParseFloatPair(const char* text, float& x, float& y)
{
    float a = 0, b = 0;
    // If no first number can be read (sscanf returns 0 or EOF), both are 0. "1.5" alone gives x =
    // 1.5 and y = 0.
    if (text && std::sscanf(text, "%f %f", &a, &b) < 1)
        a = b = 0;
    x = a;
    y = b;
}

// Any non-digit ends a run of digits and the run is appended when that character is reached, so
// signs are lost. "4,-7 12 " appends 4, 7 and 12 to out without clearing it and returns 3. Long
// runs saturate at INT_MAX.
int ParseIntList(const char* text, std::vector<int>& out)
{
    if (!text)
        return 0;
    int added = 0;
    long long run = 0;
    bool pending = false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            run = run * 10 + (c - '0');
            if (run > INT_MAX)
                run = INT_MAX;
            pending = true;
        } else if (pending) {
            out.push_back(static_cast<int>(run));
            ++added;
            run = 0;
            pending = false;
        }
    }
    return added;
}

namespace
{
// One word of a strict number; the empty text is not handled here.
bool ParseStrictWord(const std::string& text, int& value)
{
    // The caller guarantees text is not empty, because text[0] is read at once.
    const size_t sign = text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - sign;
    // Eleven bytes hold any int; a zero is "0" alone, never "-0" or "007".
    if (digits == 0 || digits > 10 || (text[sign] == '0' && (digits > 1 || sign)))
        return false;
    long long v = 0;
    for (size_t i = sign; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    if (sign)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}
} // namespace

bool ParseStrictInt(const std::string& text, int& value)
{
    // Blanks, a "+" sign or anything after the digits make the text fail.
    return !text.empty() && ParseStrictWord(text, value);
}

bool ParseStrictBool(const std::string& text, bool& value)
{
    // Only the exact texts "0" and "1" are accepted.
    if (text == "0" || text == "1") {
        value = text == "1";
        return true;
    }
    return false;
}

bool ParseStrictIntList(const std::string& text, std::vector<int>& out)
{
    // The writer puts a blank after every number: a last one without it was cut.
    if (!text.empty() && text.back() != ' ')
        return false;
    // Numbers are gathered apart from out, so a bad word leaves out untouched. "3 -1 " adds 3 and
    // -1; "3 01 " fails; "" succeeds and adds nothing.
    std::vector<int> numbers;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        int value = 0;
        if (!ParseStrictWord(text.substr(pos, end - pos), value))
            return false;
        numbers.push_back(value);
        pos = end;
    }
    out.insert(out.end(), numbers.begin(), numbers.end());
    return true;
}

namespace
{
// Names, numbers and escaped texts hold no "<": the first "<data" is the root's start tag.
const char kRootTag[] = "<data";
// The attribute takes the shape ` sum="` followed by eight lowercase hex digits and a quote;
// kSumLength is 6 + 8 + 1 = 15 bytes.
const char kSumOpen[] = " sum=\"";
const char kSumClose[] = "\">";
constexpr size_t kRootTagLength = sizeof kRootTag - 1;
constexpr size_t kSumOpenLength = sizeof kSumOpen - 1;
constexpr size_t kSumDigits = 8;
constexpr size_t kSumLength = kSumOpenLength + kSumDigits + 1;

uint32_t SumOf(const std::string& text)
{
    return Checksum(text.size(), reinterpret_cast<const unsigned char*>(text.data()));
}
} // namespace

std::string WithContentSum(const std::string& text)
{
    // Only a root written bare as "<data>" gets a sum; any other text is returned unchanged.
    const size_t at = text.find(kRootTag);
    if (at == std::string::npos || text.compare(at + kRootTagLength, 1, ">") != 0)
        return text;
    char sum[kSumDigits + 1];
    // The sum covers the whole text before the attribute is inserted, which CheckContentSum
    // rebuilds by erasing the same 15 bytes.
    std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(SumOf(text)));
    std::string out = text;
    out.insert(at + kRootTagLength, kSumOpen + std::string(sum) + "\"");
    return out;
}

EContentSum CheckContentSum(const std::string& text)
{
    const size_t at = text.find(kRootTag);
    // No root, or a bare "<data>", means the text carries no sum. Any other shape after "<data"
    // counts as Wrong.
    if (at == std::string::npos)
        return EContentSum::Absent;
    const size_t open = at + kRootTagLength;
    if (text.compare(open, 1, ">") == 0)
        return EContentSum::Absent;
    if (text.compare(open, kSumOpenLength, kSumOpen) != 0 ||
        text.compare(open + kSumOpenLength + kSumDigits, sizeof kSumClose - 1, kSumClose) != 0)
        return EContentSum::Wrong;
    uint32_t stated = 0;
    for (size_t i = open + kSumOpenLength; i < open + kSumOpenLength + kSumDigits; ++i) {
        const char c = text[i];
        // Only the writer's own form: an uppercase digit is a flipped bit.
        if (c >= '0' && c <= '9')
            stated = stated << 4 | static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            stated = stated << 4 | static_cast<uint32_t>(c - 'a' + 10);
        else
            return EContentSum::Wrong;
    }
    std::string content = text;
    // Erasing the attribute leaves the closing ">" in place, so content is again the text that was
    // summed.
    content.erase(open, kSumLength);
    return SumOf(content) == stated ? EContentSum::Matches : EContentSum::Wrong;
}

bool XmlDataCrypt(unsigned char* bytes, size_t length)
{
    // Null or empty input changes nothing and returns false.
    if (!bytes || length == 0)
        return false;
    // The mapping is its own inverse, so one function both encodes and decodes: 'A' (0x41) becomes
    // 0x5D and back, and 0x80 becomes 0xFF. NUL bytes are kept, so lengths and C-string ends
    // survive.
    for (size_t i = 0; i < length; ++i) {
        unsigned b = bytes[i];
        // Printable ASCII mirrors onto itself (0x20 <-> 0x7E), the high half likewise
        // (0x80 <-> 0xFF); control bytes and DEL stay as they are.
        if (b >= 0x20 && b <= 0x7E)
            bytes[i] = static_cast<unsigned char>(0x9E - b);
        else if (b >= 0x80)
            bytes[i] = static_cast<unsigned char>(0x17F - b);
    }
    return true;
}

bool XmlDataCrypt(std::string& bytes)
{
    return !bytes.empty() && XmlDataCrypt(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
}

std::string FormatDataFloat(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // The exponent after rounding to 10 significant digits decides the notation.
    std::snprintf(buffer, sizeof buffer, "%.9e", value);
    const char* e = std::strchr(buffer, 'e');
    int exponent = e ? std::atoi(e + 1) : 0;
    std::string text;
    // For exponents from -1 to 9, fixed notation with 9 - exponent decimals keeps those 10 digits.
    // 2.5 gives "2.500000000" and then "2.5", and 100 gives "100.0000000" and then "100.", the
    // point stopping the zero stripping.
    if (exponent >= -1 && exponent <= 9) {
        std::snprintf(buffer, sizeof buffer, "%.*f", 9 - exponent, value);
        text = buffer;
        // At exponent 9 there are no decimals, so a point is added; otherwise stripping would cut
        // 1234567890 down to "123456789".
        if (text.find('.') == std::string::npos)
            text += '.';
        while (text.back() == '0')
            text.pop_back();
        return text;
    }
    text = buffer;
    size_t epos = text.find('e');
    std::string mantissa = text.substr(0, epos);
    while (mantissa.back() == '0')
        mantissa.pop_back();
    // Outside that range the mantissa loses its trailing zeros, so 1e-5 becomes "1.e-05".
    return mantissa + text.substr(epos);
}

std::string IntListText(const std::vector<int>& values)
{
    std::string text;
    for (int v : values) {
        text += std::to_string(v);
        // Every number, the last included, is followed by a blank; {3, -1} gives "3 -1 ", the form
        // ParseStrictIntList requires.
        text += ' ';
    }
    return text;
}

std::string SubstituteTextCodes(const std::string& text, const std::vector<std::string>& values)
{
    std::string out;
    out.reserve(text.size());
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char code = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '%' && code == '%') {
            out += '%';
            ++i;
        } else if (c == '%' && (code == 's' || code == 'i') && next < values.size()) {
            out += values[next++];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string WrapMessageText(const std::string& text, size_t width)
{
    std::string out;
    size_t lineLength = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            out += '\n';
            lineLength = 0;
            ++i;
            continue;
        }
        size_t end = text.find_first_of(" \n", i);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(i, end - i);
        // A single blank is consumed after each word, so runs of blanks give empty words that are
        // skipped and collapse. A newline is kept for the next pass and starts a new line.
        i = end < text.size() && text[end] == ' ' ? end + 1 : end;
        if (word.empty())
            continue;
        // A word that does not fit after a blank moves to a new line instead.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        // A word longer than a line (a path) is broken after its slashes, or hard where it has none.
        while (lineLength + word.size() > width) {
            size_t room = width - lineLength;
            size_t cut = word.rfind('/', room > 0 ? room - 1 : 0);
            // Without a slash inside the room, or with one only at the start, the word is cut hard
            // at the room. With width 10, "data/saves/slot1.xml" becomes "data/", "saves/" and
            // "slot1.xml".
            cut = cut == std::string::npos || cut == 0 ? room : cut + 1;
            if (cut == 0) {
                out += '\n';
                lineLength = 0;
                continue;
            }
            out += word.substr(0, cut);
            out += '\n';
            lineLength = 0;
            word.erase(0, cut);
        }
        out += word;
        lineLength += word.size();
    }
    return out;
}

} // namespace tilvan
