// The demo of a run: recording into the event stream, the synchronised operations, the demo file and
// its numbered names.
#include "demo/DemoRecorder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "core/StringUtils.h"
#include "demo/DemoFile.h"
#include "platform/Log.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Directories.h"

namespace Olvarn
{

namespace
{

// Files larger than this cannot be held by a bit buffer.
constexpr size_t kMaxFileBytes = DemoFile::kMaxStreamBytes;

// Used only by PruneNumbered. Checking for a regular file before opening also skips folders and
// devices.
bool IsDemoFileOnDisk(const std::filesystem::path& path)
{
    // Opening a FIFO to read would wait for a writer.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    unsigned char magic[4] = {};
    if (!in.read(reinterpret_cast<char*>(magic), 4))
        return false;
    // The first four bytes are read as a little-endian value. The top byte is widened before its
    // shift so it cannot go through a signed int.
    uint32_t value = magic[0] | (magic[1] << 8) | (magic[2] << 16) | (static_cast<uint32_t>(magic[3]) << 24);
    return value == DemoFile::kMagic;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first, so texts of different lengths are not lowered at all.
    return a.size() == b.size() && ToLowerCopy(a) == ToLowerCopy(b);
}

// The number N of a file name base + N + ".dmo" (case ignored); false for any other name.
bool ParseDemoNumber(const std::string& name, const std::string& base, int& number)
{
    const std::string suffix = ".dmo";
    // The strict comparison requires at least one character between base and suffix.
    if (name.size() <= base.size() + suffix.size())
        return false;
    if (!EqualsIgnoreCase(name.substr(0, base.size()), base) ||
        !EqualsIgnoreCase(name.substr(name.size() - suffix.size()), suffix))
        return false;
    std::string digits = name.substr(base.size(), name.size() - base.size() - suffix.size());
    // Digits only and at most nine of them, so the number always fits an int. With base
    // "olvarnapp", "OlvarnApp12.DMO" gives 12, while "olvarnapp-1.dmo" and "olvarnapp.dmo" are
    // refused.
    return digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 9 &&
           ParseInt(digits, number);
}

} // namespace

// ---- Mode and file names -----------------------------------------------------------------------------

void DemoRecorder::StartRecording()
{
    // Recording and playing exclude each other; a later switch on the command line overrides an
    // earlier one.
    mRecording = true;
    mPlaying = false;
}

void DemoRecorder::StartPlaying()
{
    mPlaying = true;
    mRecording = false;
}

bool DemoRecorder::ApplySwitch(const std::string& name, const std::string& value)
{
    if (name == "-play") {
        StartPlaying();
    } else if (name == "-record") {
        StartRecording();
    } else if (name == "-recnum") {
        // The file is named once the program stands in its own folder (ResolveFileName), and an old
        // recording gives way only once the new one has been written (Save).
        int count = std::atoi(value.c_str());
        mState.mNumbered = DemoState::Numbered::Record;
        // A missing, unreadable or non-positive count keeps 5 recordings.
        mState.mNumberedCount = count > 0 ? count : 5;
        StartRecording();
    } else if (name == "-playnum") {
        // Taken down from at least 1, so the lowest int cannot overflow.
        mState.mNumbered = DemoState::Numbered::Play;
        // "-playnum 3" stores 2, meaning the third newest. A value of 1, 0 or none plays the
        // newest.
        mState.mNumberedCount = std::max(std::atoi(value.c_str()), 1) - 1;
        StartPlaying();
    } else if (name == "-demofile") {
        mFileName = value;
        mState.mFileFromCommandLine = true;
    } else {
        return false;
    }
    return true;
}

void DemoRecorder::ResolveFileName(bool inProgramFolder)
{
    // Relative -demofile paths are made absolute before the working folder changes. Numbered names
    // wait for the second call, in the program's folder.
    if (!inProgramFolder) {
        // A file named on the command line is where the user meant it from where he started us.
        if (mState.mFileFromCommandLine && mState.mNumbered == DemoState::Numbered::None) {
            std::error_code ec;
            std::filesystem::path path = std::filesystem::absolute(mFileName, ec);
            if (!ec)
                mFileName = path.string();
        }
        return;
    }
    if (mState.mNumbered == DemoState::Numbered::Record) {
        // Nothing is deleted while naming. With files 3, 4 and 5 present, the new recording is 6.
        int last = LastFileNumber(mFileBase, mState.mNumberedCount, false);
        mFileName = mFileBase + std::to_string(last + 1) + ".dmo";
    } else if (mState.mNumbered == DemoState::Numbered::Play) {
        int back = mState.mNumberedCount;
        int last = LastFileNumber(mFileBase, back, false);
        // Counts back from the highest number: with 5 the newest and back 2, number 3 is played.
        mFileName = mFileBase + std::to_string(last - back) + ".dmo";
    }
}

int DemoRecorder::LastFileNumber(const std::string& base, int count, bool deleteOldest)
{
    std::set<int> numbers;
    std::error_code ec;
    // Errors stop the scan quietly, so an unreadable folder counts as holding no numbered files.
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        int number = 0;
        if (ParseDemoNumber(it->path().filename().string(), base, number))
            numbers.insert(number);
    }
    if (numbers.empty())
        return 0;
    // A second pass is needed because the set holds only numbers. It removes the first file whose
    // name parses to the lowest one.
    if (count - 1 < static_cast<int>(numbers.size()) && deleteOldest) {
        for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
            int number = 0;
            if (ParseDemoNumber(it->path().filename().string(), base, number) && number == *numbers.begin()) {
                std::filesystem::remove(it->path(), ec);
                break;
            }
        }
    }
    // The highest number is returned even when the oldest was just removed.
    return *numbers.rbegin();
}

void DemoRecorder::PruneNumbered(const std::filesystem::path& folder, int keep)
{
    // Recordings of this program only: a file of the same name pattern that is no demo stays.
    std::map<int, std::filesystem::path> demos;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        int number = 0;
        // A map keeps one path per number, ordered, so its first entry is the lowest-numbered
        // demo.
        if (ParseDemoNumber(it->path().filename().string(), mFileBase, number) && IsDemoFileOnDisk(it->path()))
            demos[number] = it->path();
    }
    // At most one file goes per call. This runs after every numbered save, so a single new file
    // over the limit is enough.
    if (static_cast<int>(demos.size()) > keep && !demos.empty())
        std::filesystem::remove(demos.begin()->second, ec);
}

// ---- Recording ---------------------------------------------------------------------------------------

void DemoRecorder::WriteTimeStep()
{
    mState.mWriter.WriteTimeStep(mUpdateCount());
}

void DemoRecorder::Record(DemoEvent event)
{
    if (!mRecording || mState.mFull)
        return;
    // A stream larger than a demo file may hold could not be loaded again: the recording ends with
    // what it has.
    constexpr size_t kHeaderRoom = 64;
    // The check also sees bytes already in the buffer from earlier events. After the first
    // refusal, mFull blocks every later event, so the stream ends at a consistent point.
    if (static_cast<size_t>(mState.mBuffer.ByteLength()) + event.mBytes.size() + kHeaderRoom >
        DemoFile::kMaxStreamBytes) {
        mState.mFull = true;
        // Save writes this update as the recording's length, so playback does not run past the
        // last event written.
        mState.mFullAt = mUpdateCount();
        LogWrite(LogLevel::Warning, "the demo is full; recording stops at update %d", mUpdateCount());
        return;
    }
    event.mUpdate = mUpdateCount();
    // The update is stamped here, so callers need not set it.
    mState.mWriter.Write(event);
}

void DemoRecorder::WriteEndMark()
{
    // The time step places the mark at the current update. The bits go straight into the buffer,
    // outside Record.
    WriteTimeStep();
    mState.mBuffer.AppendBits(0, 1);
    mState.mBuffer.AppendBits(31, 5);
}

// ---- Synchronised operations -------------------------------------------------------------------------

bool DemoRecorder::TakeSync(DemoEventKind kind, DemoEvent& event)
{
    DemoRead read = mState.mReader.TakeSync(kind, event);
    if (read == DemoRead::Event)
        return true;
    // Each failed take is counted and logged with the reader's last event update, so where
    // playback went out of step can be found.
    ++mState.mDesyncs;
    LogWrite(LogLevel::Warning, "demo out of step: %s asked for at update %d, %s", DemoEventName(kind),
             mState.mReader.LastEventUpdate(),
             read == DemoRead::End ? "the stream has ended" : "another event is next");
    return false;
}

void DemoRecorder::SyncBuffer(Buffer& buffer)
{
    if (mRecording) {
        DemoEvent event;
        event.mKind = DemoEventKind::Data;
        // An empty buffer is recorded as an event with no bytes, so playback still takes one event
        // here.
        if (buffer.ByteLength() > 0)
            event.mBytes.assign(reinterpret_cast<const char*>(buffer.GetData()), buffer.ByteLength());
        Record(event);
        return;
    }
    if (!mPlaying || mState.mSyncEnded)
        return;
    DemoEvent event;
    // Out of step, the value of this machine must not stand in for the recorded one either.
    buffer.Clear();
    // While playing, the caller's buffer is replaced by the recorded bytes. While recording, it is
    // left as the caller filled it.
    if (TakeSync(DemoEventKind::Data, event))
        buffer.SetData(reinterpret_cast<const unsigned char*>(event.mBytes.data()),
                       static_cast<int>(event.mBytes.size()));
}

bool DemoRecorder::SyncBool(bool value)
{
    if (!mRecording && !mPlaying)
        return value;
    // The value makes a round trip through a buffer, so recording and playback decode it the same
    // way.
    Buffer buffer;
    buffer.AppendBool(value);
    SyncBuffer(buffer);
    buffer.SeekFront();
    return buffer.TakeBool();
}

std::string DemoRecorder::SyncString(const std::string& value)
{
    if (!mRecording && !mPlaying)
        return value;
    Buffer buffer;
    buffer.AppendString(value);
    SyncBuffer(buffer);
    buffer.SeekFront();
    return buffer.TakeString();
}

bool DemoRecorder::ReadBufferFromFile(const std::string& path, Buffer& buffer, bool sync)
{
    buffer.Clear();
    if (sync && mPlaying) {
        DemoEvent event;
        // During playback the file on disk is never opened. A read that failed when recorded fails
        // again here.
        if (mState.mSyncEnded || !TakeSync(DemoEventKind::FileRead, event) || !event.mFlag)
            return false;
        buffer.SetData(reinterpret_cast<const unsigned char*>(event.mBytes.data()),
                       static_cast<int>(event.mBytes.size()));
        return true;
    }
    std::string bytes;
    bool ok = ReadWholeFile(path, bytes, kMaxFileBytes);
    if (ok)
        buffer.SetData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // Reads with sync false are neither recorded nor taken from the stream.
    if (sync && mRecording) {
        DemoEvent event;
        event.mKind = DemoEventKind::FileRead;
        event.mFlag = ok;
        if (ok)
            event.mBytes.swap(bytes);
        Record(event);
    }
    return ok;
}

bool DemoRecorder::TakeHttpResult(int32_t transferId, int& result, std::string& content)
{
    if (!mPlaying || mState.mSyncEnded)
        return false;
    DemoEvent event;
    // This goes to the reader rather than TakeSync, matched by update and transfer id, so no
    // result is not counted as a desync.
    if (mState.mReader.TakeHttpResult(mUpdateCount(), transferId, event) != DemoRead::Event)
        return false;
    result = event.mCode;
    content = event.mBytes;
    return true;
}

bool DemoRecorder::RecordHttpResult(int32_t transferId, int result, const std::string& content)
{
    if (!mRecording)
        return false;
    DemoEvent event;
    event.mKind = DemoEventKind::HttpResult;
    event.mNumber = transferId;
    // Only the low byte is kept, so 404 is recorded as 148.
    event.mCode = result & 0xFF;
    event.mBytes = content;
    Record(event);
    // Returns true whenever recording, even if Record dropped the event because the stream was
    // full.
    return true;
}

bool DemoRecorder::PlayRegistryRead(uint32_t& type, unsigned char* data, uint32_t& size)
{
    DemoEvent event;
    if (mState.mSyncEnded || !TakeSync(DemoEventKind::RegistryRead, event) || !event.mFlag)
        return false;
    type = static_cast<uint32_t>(event.mNumber);
    // size is the caller's capacity on entry and the copied length on return, so the copy never
    // writes past data.
    size = std::min(size, static_cast<uint32_t>(event.mBytes.size()));
    std::copy(event.mBytes.begin(), event.mBytes.begin() + size, data);
    return true;
}

void DemoRecorder::RecordRegistryRead(bool ok, uint32_t type, const unsigned char* data, uint32_t size)
{
    DemoEvent event;
    event.mKind = DemoEventKind::RegistryRead;
    event.mFlag = ok;
    // A failed read stores only the flag; type and bytes are left empty.
    if (ok) {
        event.mNumber = static_cast<int32_t>(type);
        event.mBytes.assign(reinterpret_cast<const char*>(data), size);
    }
    Record(event);
}

bool DemoRecorder::PlayRegistryWrite()
{
    DemoEvent event;
    // Once the synchronised stream has ended, writes count as having succeeded.
    if (mState.mSyncEnded)
        return true;
    return TakeSync(DemoEventKind::RegistryWrite, event) && event.mFlag;
}

void DemoRecorder::RecordRegistryWrite(bool ok)
{
    DemoEvent event;
    event.mKind = DemoEventKind::RegistryWrite;
    event.mFlag = ok;
    Record(event);
}

// ---- The file ----------------------------------------------------------------------------------------

bool DemoRecorder::Load(const std::string& productVersion, uint32_t& seed, std::string& error)
{
    DemoFile file;
    // The recorder's state changes only after the file has loaded, so a failed load leaves the
    // previous stream, labels and length in place.
    if (!DemoFile::Load(mFileName, productVersion, file, error))
        return false;
    seed = file.mSeed;
    mState.mLabels = file.mLabels;
    mState.mTotalUpdates = file.mTotalUpdates;
    mState.mBuffer.Clear();
    mState.mBuffer.SetData(file.mStream.data(), static_cast<int>(file.mStream.size()));
    return true;
}

bool DemoRecorder::Save(uint32_t seed, const std::string& productVersion)
{
    if (!mRecording)
        return false;
    DemoFile file;
    file.mSeed = seed;
    file.mProductVersion = productVersion;
    file.mLabels = mState.mLabels;
    // A recording that filled up reports the update at which it stopped, not the current one.
    file.mTotalUpdates = mState.mFull ? mState.mFullAt : mUpdateCount();
    if (mState.mBuffer.ByteLength() > 0)
        file.mStream.assign(mState.mBuffer.GetData(), mState.mBuffer.GetData() + mState.mBuffer.ByteLength());
    std::vector<unsigned char> bytes = file.Serialize();
    std::string error;
    // Written atomically, so a save that fails does not touch an earlier file of the same name.
    if (!WriteFileAtomically(mFileName, std::string(bytes.begin(), bytes.end()), &error)) {
        LogWrite(LogLevel::Warning, "the demo was not saved: %s", error.c_str());
        return false;
    }
    // Only now that this recording exists may an old one give way to it.
    if (mState.mNumbered == DemoState::Numbered::Record) {
        std::filesystem::path folder = std::filesystem::path(mFileName).parent_path();
        // A bare file name has an empty parent path, so the current folder is used.
        PruneNumbered(folder.empty() ? std::filesystem::path(".") : folder, mState.mNumberedCount);
    }
    return true;
}

} // namespace Olvarn
