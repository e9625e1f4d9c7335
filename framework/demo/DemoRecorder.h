// The demo of a run: whether it is recorded or played, its file, its event stream, and the
// synchronised operations through which every outside value that can change the course of a run
// passes (written while recording, taken from the stream while playing).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "core/Buffer.h"
#include "demo/DemoState.h"

namespace Olvarn
{

class DemoRecorder
{
public:
    // The main loop's update count, at which every event written or taken is placed.
    using UpdateCounter = std::function<int()>;
    explicit DemoRecorder(UpdateCounter updateCount) : mUpdateCount(std::move(updateCount)) {}
    DemoRecorder(const DemoRecorder&) = delete;
    DemoRecorder& operator=(const DemoRecorder&) = delete;

    bool Recording() const { return mRecording; }
    bool Playing() const { return mPlaying; }
    void StartRecording();
    void StartPlaying();
    // Neither recording nor playing any more; the stream stays as it is.
    void Stop() { mRecording = mPlaying = false; }
    // The command line's demo switches; false for a switch that is none of them.
    bool ApplySwitch(const std::string& name, const std::string& value);

    const std::string& FileName() const { return mFileName; }
    void SetFileName(const std::string& name) { mFileName = name; }
    const std::string& FileBase() const { return mFileBase; }
    void SetFileBase(const std::string& base) { mFileBase = base; }
    // Names the file of "-recnum", "-playnum" and a relative "-demofile"; called on both sides of
    // the change to the program's folder.
    void ResolveFileName(bool inProgramFolder);
    // The highest number N of the files base + N + ".dmo" in the current folder, 0 when none; with
    // deleteOldest and count or more of them, the lowest goes.
    static int LastFileNumber(const std::string& base, int count, bool deleteOldest);

    // The stream, the playback position and fast-forward, for the application's main-loop steps.
    DemoState& State() { return mState; }
    const DemoState& State() const { return mState; }

    // Recording.
    void WriteTimeStep();
    // Writes the event at the current update while recording, until the stream is full.
    void Record(DemoEvent event);
    // A recording ends as at a crash: an end mark written into the stream, not an event.
    void WriteEndMark();

    // Synchronised operations.
    void SyncBuffer(Buffer& buffer);
    bool SyncBool(bool value);
    std::string SyncString(const std::string& value);
    bool ReadBufferFromFile(const std::string& path, Buffer& buffer, bool sync);
    // The next event of the kind a synchronised read asks for; false (logged, counted as a desync)
    // when the stream holds something else there or has ended.
    bool TakeSync(DemoEventKind kind, DemoEvent& event);
    bool TakeHttpResult(int32_t transferId, int& result, std::string& content);
    bool RecordHttpResult(int32_t transferId, int result, const std::string& content);
    bool PlayRegistryRead(uint32_t& type, unsigned char* data, uint32_t& size);
    void RecordRegistryRead(bool ok, uint32_t type, const unsigned char* data, uint32_t size);
    bool PlayRegistryWrite();
    void RecordRegistryWrite(bool ok);

    // The file: loading hands back the recorded random seed; saving writes a recording only.
    bool Load(const std::string& productVersion, uint32_t& seed, std::string& error);
    bool Save(uint32_t seed, const std::string& productVersion);

private:
    void PruneNumbered(const std::filesystem::path& folder, int keep);

    UpdateCounter mUpdateCount;
    bool mRecording = false;
    bool mPlaying = false;
    std::string mFileBase = "olvarnapp";
    std::string mFileName = "olvarnapp.dmo";
    DemoState mState;
};

} // namespace Olvarn
