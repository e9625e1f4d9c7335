// The demo event stream: a 4-bit update delta, a form bit and a 1- or 5-bit code before each event,
// then the event's payload.
#include "demo/DemoStream.h"

#include <climits>

namespace Olvarn
{

namespace
{

// One row of the kind table: the header form and code of a kind, and its name for logs. A
// short-form code takes 1 bit after the form bit, a long-form code takes 5 bits.
struct KindCode {
    DemoEventKind mKind;
    bool mShortForm;
    int mCode;
    const char* mName;
};

// The writer looks rows up by kind and the reader by form and code. Codes missing from the long
// column (10, 13, 14 and others) match no row, so the reader takes them as damage. A KeyDown
// header, for example, is a 4-bit delta, form bit 0 and code 00011: 10 bits.
constexpr KindCode kKindCodes[] = {
    {DemoEventKind::MouseMove, true, 0, "mouse move"},
    {DemoEventKind::MouseButton, true, 1, "mouse button"},
    {DemoEventKind::MousePosition, false, 0, "mouse position"},
    {DemoEventKind::Activation, false, 1, "activation"},
    {DemoEventKind::Minimised, false, 2, "minimised"},
    {DemoEventKind::KeyDown, false, 3, "key down"},
    {DemoEventKind::KeyUp, false, 4, "key up"},
    {DemoEventKind::Character, false, 5, "character"},
    {DemoEventKind::Close, false, 6, "close"},
    {DemoEventKind::MouseEntered, false, 7, "mouse entered"},
    {DemoEventKind::MouseLeft, false, 8, "mouse left"},
    {DemoEventKind::LoadingDone, false, 9, "loading done"},
    {DemoEventKind::RegistryRead, false, 11, "registry read"},
    {DemoEventKind::RegistryWrite, false, 12, "registry write"},
    {DemoEventKind::FileRead, false, 15, "file read"},
    {DemoEventKind::HttpResult, false, 17, "HTTP result"},
    {DemoEventKind::Data, false, 18, "data"},
    {DemoEventKind::MouseWheel, false, 21, "mouse wheel"},
    {DemoEventKind::Display, false, 23, "display"},
    {DemoEventKind::Filler, false, 31, "filler"},
};

// Linear search. A kind with no row falls back to the last row, Filler.
const KindCode& CodeOf(DemoEventKind kind)
{
    for (const KindCode& entry : kKindCodes)
        if (entry.mKind == kind)
            return entry;
    return kKindCodes[sizeof(kKindCodes) / sizeof(kKindCodes[0]) - 1];
}

// Null for a form and code pair that no row holds; ReadHeader ends the stream as damaged on it.
const KindCode* KindOf(bool shortForm, int code)
{
    for (const KindCode& entry : kKindCodes)
        if (entry.mShortForm == shortForm && entry.mCode == code)
            return &entry;
    return nullptr;
}

// kMaxDelta is the largest value the 4-bit header delta holds. kMaxMoveStep bounds each step of
// the short MouseMove, whose 6-bit fields read back signed.
constexpr int kMaxDelta = 15;
constexpr int kMaxMoveStep = 31;

// The bytes alone, with no length; the reader must know the count.
void AppendRaw(Buffer& stream, const std::string& bytes)
{
    stream.AppendBytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// A 32-bit length and then the bytes, as ReadSized reads them back.
void AppendSized(Buffer& stream, const std::string& bytes)
{
    stream.AppendInt32(static_cast<int32_t>(bytes.size()));
    AppendRaw(stream, bytes);
}

} // namespace

// Every field is compared, including those the kind does not use. ReadPayload resets the event
// first, so an event written with stray values in unused fields does not equal its read-back.
bool DemoEvent::operator==(const DemoEvent& other) const
{
    return mKind == other.mKind && mUpdate == other.mUpdate && mX == other.mX && mY == other.mY &&
           mClicks == other.mClicks && mFlag == other.mFlag && mCode == other.mCode && mNumber == other.mNumber &&
           mBytes == other.mBytes;
}

// The kinds that carry results of synchronised operations (registry, file, HTTP, data), taken with
// TakeSync or TakeHttpResult rather than played.
bool IsDemoSyncEvent(DemoEventKind kind)
{
    switch (kind) {
    case DemoEventKind::RegistryRead:
    case DemoEventKind::RegistryWrite:
    case DemoEventKind::FileRead:
    case DemoEventKind::HttpResult:
    case DemoEventKind::Data:
        return true;
    default:
        return false;
    }
}

const char* DemoEventName(DemoEventKind kind)
{
    return CodeOf(kind).mName;
}

// Example: the last event was at 0 and the next is at 40. Fillers go out at 15 and at 30, each 10
// bits, and then the delta 10 is written. A count below the last one is raised to it, so the delta
// never goes negative.
void DemoStreamWriter::WriteTimeStep(int updateCount)
{
    if (updateCount < mLastEventUpdate)
        updateCount = mLastEventUpdate;
    const KindCode& filler = CodeOf(DemoEventKind::Filler);
    while (updateCount - mLastEventUpdate > kMaxDelta) {
        mStream.AppendBits(kMaxDelta, 4);
        mLastEventUpdate += kMaxDelta;
        mStream.AppendBits(0, 1);
        mStream.AppendBits(filler.mCode, 5);
    }
    mStream.AppendBits(static_cast<uint32_t>(updateCount - mLastEventUpdate), 4);
    mLastEventUpdate = updateCount;
}

// The order of delta, form bit, code and payload must match ReadHeader and ReadPayload.
void DemoStreamWriter::Write(const DemoEvent& event)
{
    const KindCode& code = CodeOf(event.mKind);
    WriteTimeStep(event.mUpdate);
    mStream.AppendBits(code.mShortForm ? 1 : 0, 1);
    mStream.AppendBits(code.mCode, code.mShortForm ? 1 : 5);
    WritePayload(event);
}

// Each width here must equal the one the reader takes for the kind, or every later event is read
// from the wrong bit.
void DemoStreamWriter::WritePayload(const DemoEvent& event)
{
    switch (event.mKind) {
    case DemoEventKind::MouseMove:
        // Only the low 6 bits are kept. A dx of -3 goes out as 111101 and the signed read gives -3
        // back.
        mStream.AppendBits(static_cast<uint32_t>(event.mX), 6);
        mStream.AppendBits(static_cast<uint32_t>(event.mY), 6);
        break;
    case DemoEventKind::MouseButton:
        // The 3 bits hold -4..3 once read signed, which covers -2..3.
        mStream.AppendBits(event.mFlag ? 1 : 0, 1);
        mStream.AppendBits(static_cast<uint32_t>(event.mClicks), 3);
        break;
    case DemoEventKind::MousePosition:
        mStream.AppendBits(static_cast<uint32_t>(event.mX), 12);
        mStream.AppendBits(static_cast<uint32_t>(event.mY), 12);
        break;
    // Both kinds carry only a flag bit.
    case DemoEventKind::Activation:
    case DemoEventKind::RegistryWrite:
        mStream.AppendBits(event.mFlag ? 1 : 0, 1);
        break;
    // A bool here takes 8 bits; the reader checks Has(8) for it.
    case DemoEventKind::Minimised:
        mStream.AppendBool(event.mFlag);
        break;
    case DemoEventKind::KeyDown:
    case DemoEventKind::KeyUp:
    case DemoEventKind::Character:
        mStream.AppendByte(static_cast<unsigned char>(event.mCode));
        break;
    // The value type and bytes follow only on success, so a failed read costs one bit.
    case DemoEventKind::RegistryRead:
        mStream.AppendBits(event.mFlag ? 1 : 0, 1);
        if (event.mFlag) {
            mStream.AppendInt32(event.mNumber);
            AppendSized(mStream, event.mBytes);
        }
        break;
    case DemoEventKind::FileRead:
        mStream.AppendBits(event.mFlag ? 1 : 0, 1);
        if (event.mFlag)
            AppendSized(mStream, event.mBytes);
        break;
    // The id must come first: TakeHttpResult peeks at these 32 bits to find the owner. The reader
    // expects the content as a 16-bit length, low byte first, followed by the bytes.
    case DemoEventKind::HttpResult:
        mStream.AppendInt32(event.mNumber);
        mStream.AppendByte(static_cast<unsigned char>(event.mCode));
        mStream.AppendString(event.mBytes);
        break;
    case DemoEventKind::Data:
        AppendSized(mStream, event.mBytes);
        break;
    case DemoEventKind::MouseWheel:
        // The low 8 bits of the step count, read back signed.
        mStream.AppendBits(static_cast<uint32_t>(event.mCode), 8);
        break;
    case DemoEventKind::Display:
        mStream.AppendBool(event.mFlag);
        mStream.AppendByte(static_cast<unsigned char>(event.mCode));
        break;
    // These carry no payload; a long header of 10 bits is the whole event, which is where
    // kSmallestEventBits comes from.
    case DemoEventKind::Close:
    case DemoEventKind::MouseEntered:
    case DemoEventKind::MouseLeft:
    case DemoEventKind::LoadingDone:
    case DemoEventKind::Filler:
        break;
    }
}

// Example: from (100,100) to (120,90) gives MouseMove(20,-10), 18 bits in all. To (140,100) dx is
// 40, so the event is MousePosition(140,100) at 34 bits.
DemoEvent DemoStreamWriter::MouseMotion(int update, int fromX, int fromY, int toX, int toY)
{
    DemoEvent event;
    event.mUpdate = update;
    int dx = toX - fromX;
    int dy = toY - fromY;
    bool fits = dx >= -kMaxMoveStep && dx <= kMaxMoveStep && dy >= -kMaxMoveStep && dy <= kMaxMoveStep;
    event.mKind = fits ? DemoEventKind::MouseMove : DemoEventKind::MousePosition;
    event.mX = fits ? dx : toX;
    event.mY = fits ? dy : toY;
    return event;
}

// The arithmetic is 64-bit, so a byte count times 8 from a damaged length cannot overflow.
bool DemoStreamReader::Has(int64_t bits) const
{
    return static_cast<int64_t>(mStream.BitLength()) - mStream.ReadBitPos() >= bits;
}

// Once failed, the reader stays ended: AtEnd reports mEnded and every read starts there.
bool DemoStreamReader::Fail()
{
    mEnded = true;
    mDamaged = true;
    return false;
}

// The padding test is made only between events. Inside an event, AtEnd reports only an earlier
// failure.
bool DemoStreamReader::AtEnd()
{
    // Up to 7 padding bits close the last byte of a stream; read as a header they would be a
    // mouse position event to (0, 0) that was never recorded.
    if (!mEnded && mHeaderNeeded && !Has(kSmallestEventBits))
        mEnded = true;
    return mEnded;
}

// AtEnd has made sure at least 10 bits remain, enough for a long header and more than a short one
// needs. The guard keeps the add below INT_MAX.
bool DemoStreamReader::ReadHeader()
{
    if (AtEnd())
        return false;
    int delta = mStream.TakeBits(4, false);
    bool shortForm = mStream.TakeBits(1, false) != 0;
    int code = mStream.TakeBits(shortForm ? 1 : 5, false);
    const KindCode* entry = KindOf(shortForm, code);
    if (!entry || mLastEventUpdate > INT_MAX - kMaxDelta)
        return Fail();
    mLastEventUpdate += delta;
    mKind = entry->mKind;
    mHeaderNeeded = false;
    return true;
}

// The header is read once; with mHeaderNeeded false, later calls only compare. Due means exactly
// equal, so an event whose count has already passed is never reported due.
bool DemoStreamReader::PeekDue(int updateCount)
{
    if (mHeaderNeeded && !ReadHeader())
        return false;
    return mLastEventUpdate == updateCount;
}

// A filler has no payload, so asking for the next header consumes it. Fillers take their turn:
// with fillers at 15 and 30, the one at 15 is skipped at count 15, and the one at 30 then stays
// unread as not due.
bool DemoStreamReader::SkipDueFillers(int updateCount)
{
    while (PeekDue(updateCount) && mKind == DemoEventKind::Filler)
        mHeaderNeeded = true;
    return !mEnded;
}

// A damaged stream also answers End here.
DemoRead DemoStreamReader::Next(int updateCount, DemoEvent& event)
{
    if (!SkipDueFillers(updateCount))
        return DemoRead::End;
    if (!PeekDue(updateCount))
        return AtEnd() ? DemoRead::End : DemoRead::NotDue;
    mHeaderNeeded = true;
    return ReadPayload(event) ? DemoRead::Event : DemoRead::End;
}

// The event stays in place on NotDue or Mismatch, ready for the next caller.
DemoRead DemoStreamReader::TakeHttpResult(int updateCount, int32_t transferId, DemoEvent& event)
{
    if (!SkipDueFillers(updateCount))
        return DemoRead::End;
    if (!PeekDue(updateCount))
        return AtEnd() ? DemoRead::End : DemoRead::NotDue;
    if (mKind != DemoEventKind::HttpResult)
        return DemoRead::Mismatch;
    // The peek below reads the buffer directly, so the 32 bits must be there first.
    if (!Has(32)) {
        Fail();
        return DemoRead::End;
    }
    // The id is looked at in place; the event is only taken when it is this transfer's.
    uint32_t id = 0;
    // Bit i of the id comes from stream bit start+i, in byte bit>>3 at position bit&7, lowest
    // first. The read position does not move.
    const unsigned char* bytes = mStream.GetData();
    const int start = mStream.ReadBitPos();
    for (int i = 0; i < 32; ++i) {
        int bit = start + i;
        id |= static_cast<uint32_t>((bytes[bit >> 3] >> (bit & 7)) & 1) << i;
    }
    if (static_cast<int32_t>(id) != transferId)
        return DemoRead::Mismatch;
    mHeaderNeeded = true;
    return ReadPayload(event) ? DemoRead::Event : DemoRead::End;
}

// The update count is not consulted, and fillers are consumed whatever their count, which moves
// mLastEventUpdate on. On a mismatch the header stays read but unconsumed, so Next or PeekDue
// meets that event next.
DemoRead DemoStreamReader::TakeSync(DemoEventKind kind, DemoEvent& event)
{
    for (;;) {
        if (mHeaderNeeded && !ReadHeader())
            return DemoRead::End;
        if (mKind != DemoEventKind::Filler)
            break;
        mHeaderNeeded = true;
    }
    if (mKind != kind)
        return DemoRead::Mismatch;
    mHeaderNeeded = true;
    return ReadPayload(event) ? DemoRead::Event : DemoRead::End;
}

// Negative counts and counts beyond the stream are refused before the resize, so a damaged length
// never allocates.
bool DemoStreamReader::ReadBytes(int64_t count, std::string& out)
{
    if (count < 0 || !Has(count * 8))
        return false;
    out.resize(static_cast<size_t>(count));
    for (char& c : out)
        c = static_cast<char>(mStream.TakeByte());
    return true;
}

// The length is read signed; a negative one is refused by ReadBytes.
bool DemoStreamReader::ReadSized(std::string& out)
{
    return Has(32) && ReadBytes(mStream.TakeInt32(), out);
}

// Resetting first leaves every field the kind does not carry at its default, which operator==
// depends on.
bool DemoStreamReader::ReadPayload(DemoEvent& event)
{
    event = DemoEvent();
    event.mKind = mKind;
    event.mUpdate = mLastEventUpdate;
    switch (mKind) {
    case DemoEventKind::RegistryRead:
    case DemoEventKind::FileRead:
    case DemoEventKind::HttpResult:
    case DemoEventKind::Data:
        return ReadDataPayload(event);
    default:
        return ReadInputPayload(event);
    }
}

// Each case checks the bits it needs before taking any, so the buffer is never read past.
bool DemoStreamReader::ReadInputPayload(DemoEvent& event)
{
    switch (mKind) {
    case DemoEventKind::MouseMove:
        if (!Has(12))
            return Fail();
        // Signed 6-bit steps, -32..31.
        event.mX = mStream.TakeBits(6, true);
        event.mY = mStream.TakeBits(6, true);
        break;
    case DemoEventKind::MouseButton:
        if (!Has(4))
            return Fail();
        event.mFlag = mStream.TakeBits(1, false) != 0;
        // Signed, so 7 reads as -1 (right) and 6 as -2 (right double).
        event.mClicks = mStream.TakeBits(3, true);
        break;
    case DemoEventKind::MousePosition:
        // Signed: a captured mouse left of or above the window has negative coordinates.
        if (!Has(24))
            return Fail();
        event.mX = mStream.TakeBits(12, true);
        event.mY = mStream.TakeBits(12, true);
        break;
    case DemoEventKind::Activation:
    case DemoEventKind::RegistryWrite:
        if (!Has(1))
            return Fail();
        event.mFlag = mStream.TakeBits(1, false) != 0;
        break;
    case DemoEventKind::Minimised:
        // The bool is taken as a full byte, matching AppendBool.
        if (!Has(8))
            return Fail();
        event.mFlag = mStream.TakeBool();
        break;
    case DemoEventKind::KeyDown:
    case DemoEventKind::KeyUp:
    case DemoEventKind::Character:
        if (!Has(8))
            return Fail();
        event.mCode = mStream.TakeByte();
        break;
    case DemoEventKind::MouseWheel:
        if (!Has(8))
            return Fail();
        // Signed: 255 reads as -1 step.
        event.mCode = mStream.TakeBits(8, true);
        break;
    case DemoEventKind::Display:
        if (!Has(16))
            return Fail();
        event.mFlag = mStream.TakeBool();
        event.mCode = mStream.TakeByte();
        break;
    default:
        // The other kinds carry no payload.
        break;
    }
    return true;
}

bool DemoStreamReader::ReadDataPayload(DemoEvent& event)
{
    switch (mKind) {
    case DemoEventKind::RegistryRead:
        if (!Has(1))
            return Fail();
        event.mFlag = mStream.TakeBits(1, false) != 0;
        if (event.mFlag) {
            if (!Has(32))
                return Fail();
            event.mNumber = mStream.TakeInt32();
            if (!ReadSized(event.mBytes))
                return Fail();
        }
        break;
    case DemoEventKind::FileRead:
        if (!Has(1))
            return Fail();
        event.mFlag = mStream.TakeBits(1, false) != 0;
        if (event.mFlag && !ReadSized(event.mBytes))
            return Fail();
        break;
    case DemoEventKind::HttpResult: {
        // 32 bits of id, 8 of result and 16 of content length.
        if (!Has(32 + 8 + 16))
            return Fail();
        event.mNumber = mStream.TakeInt32();
        event.mCode = mStream.TakeByte();
        // Low byte first: low 0x10 and high 0x01 give 272 bytes. A high byte of 0x80 or more turns
        // negative through the int16_t cast, and ReadBytes refuses it.
        int low = mStream.TakeByte();
        int high = mStream.TakeByte();
        // A length with the top bit set is never written; reading on would take the content for events.
        if (!ReadBytes(static_cast<int16_t>(static_cast<uint16_t>(high * 256 + low)), event.mBytes))
            return Fail();
        break;
    }
    case DemoEventKind::Data:
        if (!ReadSized(event.mBytes))
            return Fail();
        break;
    default:
        break;
    }
    return true;
}

} // namespace Olvarn
