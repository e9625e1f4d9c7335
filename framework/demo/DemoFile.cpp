// Reading and writing demo files. Every size in the file is checked against the bytes that are
// really there before it is used.
#include "demo/DemoFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Buffer.h"
#include "platform/files/Directories.h"

namespace Olvarn
{

namespace
{

// The error text for every failure of structure in Parse; only a product mismatch gets its own
// text.
const char kInvalid[] = "Invalid demo file.";

// Little-endian reads over the file's bytes that fail instead of running past the end.
class ByteReader
{
public:
    // mPos never passes mLength, because each read and Skip checks Left first, so Left cannot wrap
    // around.
    ByteReader(const unsigned char* bytes, size_t length) : mBytes(bytes), mLength(length) {}

    size_t Left() const { return mLength - mPos; }
    const unsigned char* Here() const { return mBytes + mPos; }
    bool Skip(size_t count)
    {
        if (count > Left())
            return false;
        mPos += count;
        return true;
    }
    bool ReadU32(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = 0;
        // Bytes 01 02 03 04 give 0x04030201.
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(mBytes[mPos + i]) << (8 * i);
        mPos += 4;
        return true;
    }
    bool ReadU16(uint16_t& value)
    {
        if (Left() < 2)
            return false;
        value = static_cast<uint16_t>(mBytes[mPos] | (mBytes[mPos + 1] << 8));
        mPos += 2;
        return true;
    }

private:
    const unsigned char* mBytes;
    size_t mLength;
    size_t mPos = 0;
};

// Writes the low byte first, the inverse of ByteReader::ReadU32.
void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The label block: a count, then each label's name and update count. A block that ends before the
// count is reached, or inside a label, is damaged.
bool ParseLabels(const unsigned char* bytes, size_t length, std::vector<DemoLabel>& labels)
{
    Buffer block;
    block.SetData(bytes, static_cast<int>(length));
    int32_t count = block.TakeInt32();
    // A block shorter than the count's four bytes shows up as a read position past the bit length.
    // A negative count runs the loop zero times and yields no labels.
    if (block.ReadBitPos() > block.BitLength())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (block.IsReadDone())
            return false;
        if (block.BitLength() - block.ReadBitPos() < 16)
            return false;
        int low = block.TakeByte();
        int high = block.TakeByte();
        // The length is two bytes, low byte first, read as signed: 05 00 gives 5, while a high
        // byte of 0x80 or more gives a negative length, which is rejected.
        int nameLength = static_cast<int16_t>(static_cast<uint16_t>(high * 256 + low));
        // There must be room for the name and its four-byte update count; a length of 5 needs 72
        // bits left.
        if (nameLength < 0 || block.BitLength() - block.ReadBitPos() < 8 * (nameLength + 4))
            return false;
        DemoLabel label;
        label.mName.resize(nameLength);
        for (char& c : label.mName)
            c = static_cast<char>(block.TakeByte());
        label.mUpdate = block.TakeInt32();
        labels.push_back(std::move(label));
    }
    return true;
}

std::vector<unsigned char> SerializeLabels(const std::vector<DemoLabel>& labels)
{
    Buffer block;
    block.AppendInt32(static_cast<int32_t>(labels.size()));
    for (const DemoLabel& label : labels) {
        block.AppendString(label.mName);
        block.AppendInt32(label.mUpdate);
    }
    // Only the bytes written are returned; Serialize puts a four-byte length in front of them,
    // which Parse reads.
    return std::vector<unsigned char>(block.GetData(), block.GetData() + block.ByteLength());
}

// What kept a file from being read, as the start of the text shown to the player.
std::string WhyNotRead(const std::string& path, size_t maxBytes)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // The missing file is tested first so that it gets its own message.
    if (status.type() == fs::file_type::not_found)
        return "Demo file not found: ";
    if (error)
        return "Demo file could not be read: ";
    if (status.type() != fs::file_type::regular)
        return "Demo file is not a regular file: ";
    // "Too large" is reported only when the size is known; a failed size query falls through to
    // the general text.
    if (fs::file_size(path, error) > maxBytes && !error)
        return "Demo file is too large: ";
    return "Demo file could not be read: ";
}

} // namespace

std::vector<unsigned char> DemoFile::Serialize() const
{
    std::vector<unsigned char> out;
    PutU32(out, kMagic);
    PutU32(out, static_cast<uint32_t>(mVersion));
    PutU32(out, mSeed);
    // The length is stored in two bytes, so a longer version text is cut to 65535 bytes.
    size_t textLength = std::min<size_t>(mProductVersion.size(), 0xFFFF);
    out.push_back(static_cast<unsigned char>(textLength & 0xFF));
    out.push_back(static_cast<unsigned char>(textLength >> 8));
    out.insert(out.end(), mProductVersion.begin(), mProductVersion.begin() + textLength);
    // Only versions above 1 carry the label block, led by its byte length; Parse reads it under
    // the same condition.
    if (mVersion > 1) {
        std::vector<unsigned char> block = SerializeLabels(mLabels);
        PutU32(out, static_cast<uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    PutU32(out, static_cast<uint32_t>(mTotalUpdates));
    out.insert(out.end(), mStream.begin(), mStream.end());
    return out;
}

bool DemoFile::Parse(const unsigned char* bytes, size_t length, const std::string& productVersion, DemoFile& out,
                     std::string& error)
{
    ByteReader reader(bytes, length);
    // Built in a local object and moved into out only on success, so no failure changes out.
    DemoFile file;
    uint32_t magic = 0, version = 0, seed = 0;
    uint16_t textLength = 0;
    // The length of the version text is checked against the bytes left before any of it is copied.
    if (!reader.ReadU32(magic) || magic != kMagic || !reader.ReadU32(version) || !reader.ReadU32(seed) ||
        !reader.ReadU16(textLength) || reader.Left() < textLength) {
        error = kInvalid;
        return false;
    }
    file.mVersion = static_cast<int32_t>(version);
    file.mSeed = seed;
    file.mProductVersion.assign(reinterpret_cast<const char*>(reader.Here()), textLength);
    // Cannot fail, because textLength was checked against Left above.
    reader.Skip(textLength);
    // A demo recorded for another product version is refused, and the message names the version
    // the file carries.
    if (file.mProductVersion != productVersion) {
        error = "This demo file appears to be for '" + file.mProductVersion + "'";
        return false;
    }

    if (file.mVersion > 1) {
        uint32_t blockLength = 0;
        // The block must leave room for the total updates and at least one byte of stream.
        if (!reader.ReadU32(blockLength) || blockLength >= reader.Left() || blockLength > kMaxStreamBytes ||
            !ParseLabels(reader.Here(), blockLength, file.mLabels)) {
            error = kInvalid;
            return false;
        }
        // Cannot fail, because blockLength is below Left.
        reader.Skip(blockLength);
    }

    uint32_t totalUpdates = 0;
    // The stream is every byte after the total updates; it must hold at least one byte and at most
    // kMaxStreamBytes.
    if (!reader.ReadU32(totalUpdates) || reader.Left() < 1 || reader.Left() > kMaxStreamBytes) {
        error = kInvalid;
        return false;
    }
    file.mTotalUpdates = static_cast<int32_t>(totalUpdates);
    file.mStream.assign(reader.Here(), reader.Here() + reader.Left());
    out = std::move(file);
    return true;
}

bool DemoFile::Load(const std::string& path, const std::string& productVersion, DemoFile& out, std::string& error)
{
    // The header and the names before the stream are a few hundred bytes at most.
    constexpr size_t kMaxFileBytes = kMaxStreamBytes + 65536;
    std::string bytes;
    // The limit allows the largest accepted stream plus the header and labels. On failure, the
    // reason is worked out from the file itself and the path is added to it.
    if (!ReadWholeFile(path, bytes, kMaxFileBytes)) {
        error = WhyNotRead(path, kMaxFileBytes) + path;
        return false;
    }
    return Parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), productVersion, out, error);
}

} // namespace Olvarn
