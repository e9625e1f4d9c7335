// The demo event stream and demo files: every event kind through a write and a read, the exact bit
// layout of headers and gaps, the end of a stream, events out of step, and damaged or foreign files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Buffer.h"
#include "core/Random.h"
#include "demo/DemoFile.h"
#include "demo/DemoStream.h"
#include "support/Refusals.h"
#include "support/TempDir.h"

using Olvarn::Buffer;
using Olvarn::DemoEvent;
using Olvarn::DemoEventKind;
using Olvarn::DemoFile;
using Olvarn::DemoRead;
using Olvarn::DemoStreamReader;
using Olvarn::DemoStreamWriter;

namespace
{

// Product version written into the sample files and expected by Parse; a file made for another
// text is refused with the "appears to be for" message.
const std::string kProduct = "Tamberlo 1.0";

// An event of the given kind at the given update count, every other field left at its default so
// Describe and == compare it fully.
DemoEvent Make(DemoEventKind kind, int update)
{
    DemoEvent e;
    e.mKind = kind;
    e.mUpdate = update;
    return e;
}

// Position-carrying event: a step for MouseMove, absolute coordinates for MousePosition.
DemoEvent Mouse(DemoEventKind kind, int update, int x, int y)
{
    DemoEvent e = Make(kind, update);
    e.mX = x;
    e.mY = y;
    return e;
}

// Button event with its down flag and click count; the cases use counts from -2 to 3.
DemoEvent Button(int update, bool down, int clicks)
{
    DemoEvent e = Make(DemoEventKind::MouseButton, update);
    e.mFlag = down;
    e.mClicks = clicks;
    return e;
}

// Event whose only payload is the flag.
DemoEvent WithFlag(DemoEventKind kind, int update, bool flag)
{
    DemoEvent e = Make(kind, update);
    e.mFlag = flag;
    return e;
}

// Event whose only payload is the code.
DemoEvent WithCode(DemoEventKind kind, int update, int code)
{
    DemoEvent e = Make(kind, update);
    e.mCode = code;
    return e;
}

// Event with every byte-carrying field set, as used by the registry, file, HTTP and data kinds.
DemoEvent WithBytes(DemoEventKind kind, int update, bool flag, int32_t number, int code, const std::string& bytes)
{
    DemoEvent e = Make(kind, update);
    e.mFlag = flag;
    e.mNumber = number;
    e.mCode = code;
    e.mBytes = bytes;
    return e;
}

// Every kind with the values at the edges of its fields, at gaps of 0, 1, 15, 16 and 40 updates.
std::vector<DemoEvent> EveryKind()
{
    // The length 5 is given so every byte of the literal is kept, zero bytes included.
    const std::string binary("\0\xff\x80zq", 5);
    // Update counts never decrease; the gaps are 0, 1, 15, 16 and 40, and the final Close at 150
    // sets the sample file's total updates.
    return {
        WithCode(DemoEventKind::Display, 0, 255),
        WithFlag(DemoEventKind::Display, 0, true),
        Mouse(DemoEventKind::MouseMove, 1, 31, -32),
        Mouse(DemoEventKind::MouseMove, 1, -1, 0),
        Button(16, true, 1),
        Button(16, false, 2),
        Button(16, true, -1),
        Button(31, true, -2),
        Button(31, false, 3),
        Mouse(DemoEventKind::MousePosition, 71, 2047, -2048),
        Mouse(DemoEventKind::MousePosition, 71, -5, -1),
        WithFlag(DemoEventKind::Activation, 72, true),
        WithFlag(DemoEventKind::Activation, 72, false),
        WithFlag(DemoEventKind::Minimised, 73, true),
        WithCode(DemoEventKind::KeyDown, 73, 255),
        WithCode(DemoEventKind::KeyUp, 73, 0),
        WithCode(DemoEventKind::Character, 74, 0xE9),
        Make(DemoEventKind::Close, 74),
        Make(DemoEventKind::MouseEntered, 89),
        Make(DemoEventKind::MouseLeft, 105),
        Make(DemoEventKind::LoadingDone, 105),
        WithBytes(DemoEventKind::RegistryRead, 106, true, 4, 0, binary),
        WithBytes(DemoEventKind::RegistryRead, 106, true, 1, 0, ""),
        WithFlag(DemoEventKind::RegistryRead, 106, false),
        WithFlag(DemoEventKind::RegistryWrite, 107, true),
        WithFlag(DemoEventKind::RegistryWrite, 107, false),
        WithBytes(DemoEventKind::FileRead, 108, true, 0, 0, binary),
        WithFlag(DemoEventKind::FileRead, 108, false),
        WithBytes(DemoEventKind::HttpResult, 109, false, -7, 200, binary),
        WithBytes(DemoEventKind::HttpResult, 109, false, 3, 0, ""),
        WithBytes(DemoEventKind::Data, 109, false, 0, 0, binary),
        WithBytes(DemoEventKind::Data, 110, false, 0, 0, ""),
        WithCode(DemoEventKind::MouseWheel, 110, -128),
        WithCode(DemoEventKind::MouseWheel, 110, 127),
        Make(DemoEventKind::Close, 150),
    };
}

// Writes the events in order into a fresh buffer, whose bit length ends at the last event without
// padding.
Buffer Write(const std::vector<DemoEvent>& events)
{
    Buffer stream;
    DemoStreamWriter writer(stream);
    for (const DemoEvent& e : events)
        writer.Write(e);
    return stream;
}

// Plays the stream the way the application does: every due event, then the next update.
std::vector<DemoEvent> PlayAll(Buffer& stream, int lastUpdate)
{
    // Runs one update past lastUpdate so the reader gets a chance to report End; NotDue moves on
    // to the next update and End stops early.
    std::vector<DemoEvent> played;
    DemoStreamReader reader(stream);
    for (int update = 0; update <= lastUpdate + 1; ++update) {
        DemoEvent e;
        DemoRead r;
        while ((r = reader.Next(update, e)) == DemoRead::Event)
            played.push_back(e);
        if (r == DemoRead::End)
            break;
    }
    return played;
}

// Text of every field, so a mismatch in ExpectSame shows which field differs; the flag prints as 0
// or 1.
std::string Describe(const DemoEvent& e)
{
    return std::string(Olvarn::DemoEventName(e.mKind)) + " at " + std::to_string(e.mUpdate) + " (" +
           std::to_string(e.mX) + "," + std::to_string(e.mY) + " clicks " + std::to_string(e.mClicks) + " flag " +
           std::to_string(e.mFlag) + " code " + std::to_string(e.mCode) + " number " + std::to_string(e.mNumber) +
           " bytes " + std::to_string(e.mBytes.size()) + ")";
}

// Sizes are asserted first so indexing got stays in range; each pair is compared as text for a
// readable failure and with ==.
void ExpectSame(const std::vector<DemoEvent>& want, const std::vector<DemoEvent>& got)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(Describe(want[i]));
        EXPECT_EQ(Describe(got[i]), Describe(want[i]));
        EXPECT_EQ(got[i], want[i]);
    }
}

// Bit p is bit p % 8 of byte p / 8, least significant first, up to BitLength only: a byte 0x05 as
// the only one reads "10100000".
std::string Bits(const Buffer& stream)
{
    std::string bits;
    for (int p = 0; p < stream.BitLength(); ++p)
        bits += ((stream.GetData()[p / 8] >> (p % 8)) & 1) ? '1' : '0';
    return bits;
}

// Whole bytes, so the last one carries the zero padding past BitLength, as a file would.
std::vector<unsigned char> Bytes(const Buffer& stream)
{
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.ByteLength());
}

// A buffer whose bit length is a multiple of 8, as a stream read back from a file.
Buffer FromBytes(const std::vector<unsigned char>& bytes)
{
    Buffer b;
    b.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return b;
}

// A file with a fixed seed, labels including one with an empty name and update -1, the stream of
// the events, and total updates taken from the last event, so events must not be empty.
DemoFile SampleFile(const std::vector<DemoEvent>& events)
{
    DemoFile file;
    file.mSeed = 0xDEADBEEF;
    file.mProductVersion = kProduct;
    file.mLabels = {{"start", 0}, {"level two", 1234}, {"", -1}};
    file.mTotalUpdates = events.back().mUpdate;
    file.mStream = Bytes(Write(events));
    return file;
}

} // namespace

// Writes every kind, then plays it from the bit-exact buffer and from the byte-padded copy.
TEST(DemoStream, EveryEventKindReplaysAsWritten)
{
    std::vector<DemoEvent> events = EveryKind();
    Buffer stream = Write(events);
    ExpectSame(events, PlayAll(stream, events.back().mUpdate));

    // The same after the stream went through a file, padded to whole bytes.
    Buffer fromFile = FromBytes(Bytes(stream));
    ExpectSame(events, PlayAll(fromFile, events.back().mUpdate));
}

TEST(DemoStream, HeadersAndPayloadsHaveTheirExactBits)
{
    struct Case {
        const char* name;
        std::vector<DemoEvent> events;
        const char* bits; // stream order, least significant bit of each field first
    };
    // A header here is a 4-bit gap, then 1 for a short event with a 1-bit code or 0 for a long one
    // with a 5-bit code. Fields are two's complement in their width: -2 in 6 bits is 62, written
    // "011111"; the gap of 40 ends with "0101", which is 10 = 40 - 15 - 15.
    const Case cases[] = {
        // delta 0, short, code 0, dx 3, dy -2
        {"relative move",
         {Mouse(DemoEventKind::MouseMove, 0, 3, -2)},
         "0000"
         "1"
         "0"
         "110000"
         "011111"},
        // a right double click is the 3-bit value 6
        {"right double click",
         {Button(0, true, -2)},
         "0000"
         "1"
         "1"
         "1"
         "011"},
        // 40 updates: two fillers of 15, then the event with the remaining 10
        {"gap of 40",
         {Make(DemoEventKind::Close, 40)},
         "1111"
         "0"
         "11111"
         "1111"
         "0"
         "11111"
         "0101"
         "0"
         "01100"},
        // exactly 15 needs no filler
        {"gap of 15",
         {Make(DemoEventKind::Close, 15)},
         "1111"
         "0"
         "01100"},
        // -1 is written as its low 12 bits
        {"negative position",
         {Mouse(DemoEventKind::MousePosition, 0, -1, 1)},
         "0000"
         "0"
         "00000"
         "111111111111"
         "100000000000"},
        {"display",
         {WithFlag(DemoEventKind::Display, 0, true)},
         "0000"
         "0"
         "11101"
         "10000000"
         "00000000"},
    };
    // Padding is excluded, since Bits stops at BitLength.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(Write(c.events)), c.bits);
    }
}

// The second event is written with gap 0, so it plays at update 20, not 5: the reader's update
// count never goes back.
TEST(DemoStream, AnUpdateCountGoingBackIsWrittenWithoutGap)
{
    Buffer stream = Write({Make(DemoEventKind::Close, 20), Make(DemoEventKind::LoadingDone, 5)});
    std::vector<DemoEvent> played = PlayAll(stream, 20);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].mUpdate, 20);
}

// From (100, 200), the writer chooses a short MouseMove only when both steps lie in -31 to 31; -32
// gives a position event, though EveryKind shows the MouseMove field itself holds -32.
TEST(DemoStream, MouseMotionTakesTheShortEventOnlyWhenBothStepsFit)
{
    struct Case {
        int dx, dy;
        DemoEventKind kind;
    };
    const Case cases[] = {
        {31, -31, DemoEventKind::MouseMove},
        {32, 0, DemoEventKind::MousePosition},
        {0, -32, DemoEventKind::MousePosition},
        {0, 0, DemoEventKind::MouseMove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        DemoEvent e = DemoStreamWriter::MouseMotion(7, 100, 200, 100 + c.dx, 200 + c.dy);
        EXPECT_EQ(e.mKind, c.kind);
        EXPECT_EQ(e.mUpdate, 7);
        // Short events keep the step, position events the absolute target.
        if (c.kind == DemoEventKind::MouseMove) {
            EXPECT_EQ(e.mX, c.dx);
            EXPECT_EQ(e.mY, c.dy);
        } else {
            EXPECT_EQ(e.mX, 100 + c.dx);
            EXPECT_EQ(e.mY, 200 + c.dy);
        }
    }
}

TEST(DemoStream, PaddingAfterTheLastEventIsTheEnd)
{
    // A file pads the stream to whole bytes with zero bits, which read as a header would be a
    // mouse position event to (0, 0). Activation events take 11 bits, so 1 to 8 of them leave
    // every count of padding bits from 0 to 7.
    for (int count = 1; count <= 8; ++count) {
        // count events take 11 * count bits: one event needs 2 bytes with 5 padding bits, three
        // need 33 bits and 7, eight exactly 88 bits and none.
        std::vector<DemoEvent> events(count, WithFlag(DemoEventKind::Activation, 0, true));
        Buffer written = Write(events);
        SCOPED_TRACE("padding " + std::to_string(written.ByteLength() * 8 - written.BitLength()));
        Buffer stream = FromBytes(Bytes(written));
        DemoStreamReader reader(stream);
        DemoEvent e;
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(reader.Next(0, e), DemoRead::Event);
            EXPECT_EQ(e, events[i]);
        }
        // The padding reads as the end, not as a position event, does not mark the stream damaged,
        // and leaves the last update at 0.
        EXPECT_EQ(reader.Next(0, e), DemoRead::End);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_FALSE(reader.Damaged());
        EXPECT_EQ(reader.LastEventUpdate(), 0);
    }
}

// An event at update 3 is not handed out earlier, yet its update is known once its header is read.
TEST(DemoStream, EventsWaitForTheirUpdate)
{
    Buffer stream = Write({Make(DemoEventKind::MouseEntered, 3)});
    DemoStreamReader reader(stream);
    DemoEvent e;
    EXPECT_EQ(reader.Next(0, e), DemoRead::NotDue);
    EXPECT_FALSE(reader.PeekDue(2));
    EXPECT_TRUE(reader.PeekDue(3));
    EXPECT_EQ(reader.LastEventUpdate(), 3);
    EXPECT_EQ(reader.Next(3, e), DemoRead::Event);
    EXPECT_EQ(reader.Next(3, e), DemoRead::End);
    // A gap longer than 15 is not due at the fillers' update counts.
    Buffer gap = Write({Make(DemoEventKind::MouseEntered, 40)});
    DemoStreamReader gapReader(gap);
    // The two filler headers of a 40-update gap never surface as events or make it due early.
    for (int update = 0; update < 40; ++update)
        ASSERT_EQ(gapReader.Next(update, e), DemoRead::NotDue) << update;
    EXPECT_EQ(gapReader.Next(40, e), DemoRead::Event);
}

// A 40000-byte HTTP body is cut to Buffer::kMaxStringLength; the key event after it still reads
// intact, so the written length and payload agree after the cut.
TEST(DemoStream, TooLongStringsAreCutToTheirLengthField)
{
    DemoEvent http = WithBytes(DemoEventKind::HttpResult, 0, false, 1, 200, std::string(40000, 'x'));
    DemoEvent key = WithCode(DemoEventKind::KeyDown, 1, 65);
    Buffer stream = Write({http, key});
    std::vector<DemoEvent> played = PlayAll(stream, 1);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].mBytes, std::string(Buffer::kMaxStringLength, 'x'));
    EXPECT_EQ(played[1], key);
}

// Next hands a sync event out like any other and consumes all its bytes, so the key that follows
// reads correctly.
TEST(DemoStream, SyncEventsMetByThePlayerAreSkippedWhole)
{
    DemoEvent data = WithBytes(DemoEventKind::Data, 0, false, 0, 0, std::string("\x06\x07\x08", 3));
    DemoEvent key = WithCode(DemoEventKind::KeyDown, 0, 65);
    Buffer stream = Write({data, key});
    DemoStreamReader reader(stream);
    DemoEvent e;
    ASSERT_EQ(reader.Next(0, e), DemoRead::Event);
    EXPECT_TRUE(Olvarn::IsDemoSyncEvent(e.mKind));
    EXPECT_EQ(e, data);
    ASSERT_EQ(reader.Next(0, e), DemoRead::Event);
    EXPECT_EQ(e, key);
}

TEST(DemoStream, SyncReadsTakeOnlyTheirOwnKind)
{
    DemoEvent file = WithBytes(DemoEventKind::FileRead, 20, true, 0, 0, "contents");
    DemoEvent key = WithCode(DemoEventKind::KeyDown, 20, 65);
    Buffer stream = Write({file, key});
    DemoStreamReader reader(stream);
    DemoEvent e;
    // The fillers before it are passed over; another kind is left for whoever expects it.
    EXPECT_EQ(reader.TakeSync(DemoEventKind::Data, e), DemoRead::Mismatch);
    ASSERT_EQ(reader.TakeSync(DemoEventKind::FileRead, e), DemoRead::Event);
    EXPECT_EQ(e, file);
    EXPECT_EQ(reader.TakeSync(DemoEventKind::FileRead, e), DemoRead::Mismatch);
    ASSERT_EQ(reader.Next(20, e), DemoRead::Event);
    EXPECT_EQ(e, key);
    // The key taken by Next was the last event, so TakeSync now reports End.
    EXPECT_EQ(reader.TakeSync(DemoEventKind::FileRead, e), DemoRead::End);
}

// Builds four broken streams by hand or by cutting a written one; each must end playback, stay
// ended, be marked damaged and never move the read position past the stream's end.
TEST(DemoStream, DamagedStreamsEndPlayback)
{
    struct Case {
        const char* name;
        Buffer stream;
    };
    // A gap-0 long header with code 10 and 16 further bits, which the reader must not accept as an
    // event.
    Buffer unknownCode;
    unknownCode.AppendBits(0, 4);
    unknownCode.AppendBits(0, 1);
    unknownCode.AppendBits(10, 5);
    unknownCode.AppendBits(0, 16);
    Buffer cutPayload = Write({WithBytes(DemoEventKind::Data, 0, false, 0, 0, "abcdef")});
    std::vector<unsigned char> cut = Bytes(cutPayload);
    // Removes the last two bytes, so the six-byte payload ends before its stated length.
    cut.resize(cut.size() - 2);
    // A data event whose length runs far past the stream.
    Buffer hugeLength;
    hugeLength.AppendBits(0, 4);
    hugeLength.AppendBits(0, 1);
    hugeLength.AppendBits(18, 5);
    hugeLength.AppendInt32(0x7FFFFFF0);
    hugeLength.AppendInt32(0);
    // An HTTP result whose content length has the top bit set, which no writer makes.
    Buffer negativeString;
    negativeString.AppendBits(0, 4);
    negativeString.AppendBits(0, 1);
    negativeString.AppendBits(17, 5);
    negativeString.AppendInt32(1);
    negativeString.AppendByte(200);
    negativeString.AppendByte(3);
    negativeString.AppendByte(0x80);
    negativeString.AppendBytes(reinterpret_cast<const unsigned char*>("abc"), 3);
    Case cases[] = {
        {"unknown code", std::move(unknownCode)},
        {"payload cut short", FromBytes(cut)},
        {"length beyond the stream", FromBytes(Bytes(hugeLength))},
        {"negative string length", FromBytes(Bytes(negativeString))},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoStreamReader reader(c.stream);
        DemoEvent e;
        EXPECT_EQ(reader.Next(0, e), DemoRead::End);
        EXPECT_TRUE(reader.Damaged());
        EXPECT_EQ(reader.Next(0, e), DemoRead::End);
        EXPECT_LE(c.stream.ReadBitPos(), c.stream.BitLength());
    }
}

// Serialises a full sample file and checks its first eight bytes: the fixed start that the
// wrong-magic case alters, then version 2 as four little-endian bytes.
TEST(DemoFile, WritesAndReadsEveryField)
{
    std::vector<DemoEvent> events = EveryKind();
    DemoFile file = SampleFile(events);
    std::vector<unsigned char> bytes = file.Serialize();
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8),
              (std::vector<unsigned char>{0x78, 0xEF, 0xBE, 0x42, 2, 0, 0, 0}));

    DemoFile read;
    std::string error;
    // Parse checks the product text against kProduct and fills every field; the stream must then
    // replay to the same events up to update 150.
    ASSERT_TRUE(DemoFile::Parse(bytes.data(), bytes.size(), kProduct, read, error)) << error;
    EXPECT_EQ(read.mVersion, 2);
    EXPECT_EQ(read.mSeed, 0xDEADBEEFu);
    EXPECT_EQ(read.mProductVersion, kProduct);
    EXPECT_EQ(read.mLabels, file.mLabels);
    EXPECT_EQ(read.mTotalUpdates, 150);
    EXPECT_EQ(read.mStream, file.mStream);
    Buffer stream = FromBytes(read.mStream);
    ExpectSame(events, PlayAll(stream, read.mTotalUpdates));

    // Keeps the serialised bytes as a seed input for fuzzing the demo parser.
    testsupport::SaveFuzzSeed("demo", "every-kind", std::string(bytes.begin(), bytes.end()));
}

// A file serialised as version 1 carries no labels; Parse yields an empty list and still the same
// stream.
TEST(DemoFile, VersionOneHasNoLabels)
{
    DemoFile file = SampleFile(EveryKind());
    file.mVersion = 1;
    std::vector<unsigned char> bytes = file.Serialize();
    DemoFile read;
    std::string error;
    ASSERT_TRUE(DemoFile::Parse(bytes.data(), bytes.size(), kProduct, read, error)) << error;
    EXPECT_TRUE(read.mLabels.empty());
    EXPECT_EQ(read.mStream, file.mStream);
}

TEST(DemoFile, LongVersionTextsAreReadWhole)
{
    // Longer than 255 bytes: a text read only in part would leave the rest to be taken for the labels.
    std::string product(300, 'v');
    DemoFile file = SampleFile(EveryKind());
    file.mProductVersion = product;
    std::vector<unsigned char> bytes = file.Serialize();
    DemoFile read;
    std::string error;
    ASSERT_TRUE(DemoFile::Parse(bytes.data(), bytes.size(), product, read, error)) << error;
    EXPECT_EQ(read.mLabels, file.mLabels);

    // The refusal quotes the whole 300-byte product text.
    EXPECT_FALSE(DemoFile::Parse(bytes.data(), bytes.size(), kProduct, read, error));
    EXPECT_EQ(error, "This demo file appears to be for '" + product + "'");
}

TEST(DemoFile, RefusesWithTheExactTexts)
{
    const std::string invalid = "Invalid demo file.";
    std::vector<unsigned char> good = SampleFile(EveryKind()).Serialize();
    // "Tamberlo 1.0" is 12 bytes, so the label block's 4-byte length sits at offset 26 and the
    // label count at 30.
    const size_t labelsAt = 14 + kProduct.size(); // the label block's length
    // Copy of the good file with the given bytes overwritten from offset at.
    auto with = [&](size_t at, std::vector<unsigned char> bytes) {
        std::vector<unsigned char> out = good;
        for (size_t i = 0; i < bytes.size(); ++i)
            out[at + i] = bytes[i];
        return out;
    };
    DemoFile noStream = SampleFile(EveryKind());
    noStream.mStream.clear();
    DemoFile fewerLabels = SampleFile(EveryKind());
    std::vector<unsigned char> moreCounted = fewerLabels.Serialize();
    // Only the low byte of the count is changed, from 3 to 4.
    moreCounted[labelsAt + 4] = 4; // the count says 4, the block holds 3
    DemoFile foreign = SampleFile(EveryKind());
    foreign.mProductVersion = "Other 2.0";

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::string error;
    };
    const Case cases[] = {
        {"empty", {}, invalid},
        {"wrong magic", with(0, {0x79}), invalid},
        {"header cut", std::vector<unsigned char>(good.begin(), good.begin() + 10), invalid},
        {"version text cut", std::vector<unsigned char>(good.begin(), good.begin() + 16), invalid},
        {"other product", foreign.Serialize(), "This demo file appears to be for 'Other 2.0'"},
        {"label block too long", with(labelsAt, {0xFF, 0xFF, 0, 0}), invalid},
        {"label block negative", with(labelsAt, {0xFF, 0xFF, 0xFF, 0xFF}), invalid},
        {"fewer labels than counted", moreCounted, invalid},
        {"label cut inside", with(labelsAt, {6, 0, 0, 0}), invalid},
        {"no stream", noStream.Serialize(), invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoFile read;
        // A refused parse must leave the output untouched, checked through this seed.
        read.mSeed = 77;
        std::string error;
        EXPECT_FALSE(DemoFile::Parse(c.bytes.data(), c.bytes.size(), kProduct, read, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read.mSeed, 77u);
    }
}

// Each file that cannot be read gives its own message with the path appended; a good file then
// loads.
TEST(DemoFile, LoadSaysWhatKeptAFileFromBeingRead)
{
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo.dmo").c_str(), 0600), 0);
    fs::create_directory(dir.File("folder.dmo"));
    dir.WriteFile("huge.dmo", "x");
    // Sparse: past the cap without costing the disk.
    fs::resize_file(dir.File("huge.dmo"), DemoFile::kMaxStreamBytes + 65536 + 1);
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {
        {"missing.dmo", "Demo file not found: "},
        {"fifo.dmo", "Demo file is not a regular file: "},
        {"folder.dmo", "Demo file is not a regular file: "},
        {"huge.dmo", "Demo file is too large: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DemoFile read;
        std::string error;
        const std::string path = dir.File(c.file);
        // A FIFO nobody writes must not hold the start.
        EXPECT_FALSE(DemoFile::Load(path, kProduct, read, error));
        EXPECT_EQ(error, c.error + path);
    }
    DemoFile read;
    std::string error;
    std::vector<unsigned char> bytes = SampleFile(EveryKind()).Serialize();
    dir.WriteFile("good.dmo", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(DemoFile::Load(dir.File("good.dmo"), kProduct, read, error)) << error;
    EXPECT_EQ(read.mTotalUpdates, 150);

    dir.WriteFile("locked.dmo", "x");
    fs::permissions(dir.File("locked.dmo"), fs::perms::none);
    const bool loaded = DemoFile::Load(dir.File("locked.dmo"), kProduct, read, error);
    // Skips the check when this user can still read a file with no permissions.
    SKIP_UNLESS_REFUSED(!loaded && error != "Invalid demo file.", "the file stayed readable");
    EXPECT_EQ(error, "Demo file could not be read: " + dir.File("locked.dmo"));
}

TEST(DemoFile, HostileBytesEndCleanly)
{
    // Every cut of a good file, and seeded bit flips of it: a load fails with one of the texts or
    // gives a stream that plays to a clean end without reading past it.
    std::vector<unsigned char> good = SampleFile(EveryKind()).Serialize();
    // Drains due events for up to 1000 updates or until the reader reports its end; 1000 is well
    // past the 150 updates of the good file.
    auto playThrough = [](const DemoFile& file) {
        Buffer stream = FromBytes(file.mStream);
        DemoStreamReader reader(stream);
        DemoEvent e;
        for (int update = 0; update < 1000 && !reader.AtEnd(); ++update)
            while (reader.Next(update, e) == DemoRead::Event) {
            }
        EXPECT_LE(stream.ReadBitPos(), stream.BitLength());
    };
    // A successful parse must leave error empty and its stream must play through; a refusal may
    // only give the invalid text or start with the foreign-product text.
    auto check = [&](const std::vector<unsigned char>& bytes) {
        DemoFile read;
        std::string error;
        if (DemoFile::Parse(bytes.data(), bytes.size(), kProduct, read, error)) {
            EXPECT_TRUE(error.empty());
            playThrough(read);
        } else {
            EXPECT_TRUE(error == "Invalid demo file." || error.rfind("This demo file appears to be for '", 0) == 0)
                << error;
        }
    };
    // Every prefix from 0 bytes up to one byte short of the whole file.
    for (size_t cut = 0; cut < good.size(); ++cut)
        check(std::vector<unsigned char>(good.begin(), good.begin() + cut));

    // Fixed seed, so the same 2000 damaged files are tried on every run.
    Olvarn::Random random(1234);
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> bytes = good;
        int flips = 1 + random.Next() % 4;
        for (int i = 0; i < flips; ++i) {
            // A bit anywhere in the file, header and stream alike: byte bit / 8, bit bit % 8.
            size_t bit = random.Next() % (bytes.size() * 8);
            bytes[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        }
        check(bytes);
    }
}
