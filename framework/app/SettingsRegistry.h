// The application's settings under its key (the registry of the original platform): typed values
// read and written through the demo, so that a replay sees the values its recording saw and leaves
// this machine's settings alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/SettingsStore.h"

namespace Olvarn
{

class DemoRecorder;

// Registry value types as the settings code and its callers know them: the settings store's.
constexpr uint32_t REG_SZ = SettingsStore::kString;
constexpr uint32_t REG_BINARY = SettingsStore::kBinary;
constexpr uint32_t REG_DWORD = SettingsStore::kDWord;

class SettingsRegistry
{
public:
    explicit SettingsRegistry(DemoRecorder& demo);
    ~SettingsRegistry();
    SettingsRegistry(const SettingsRegistry&) = delete;
    SettingsRegistry& operator=(const SettingsRegistry&) = delete;

    // The key names the settings file; without one nothing is read or written.
    const std::string& Key() const { return mKey; }
    void SetKey(const std::string& key) { mKey = key; }

    bool ReadValue(const std::string& name, uint32_t& type, unsigned char* data, uint32_t& size);
    bool WriteValue(const std::string& name, uint32_t type, const unsigned char* data, uint32_t size);
    bool WriteString(const std::string& name, const std::string& text);
    bool WriteDWORD(const std::string& name, uint32_t value);
    bool ReadDWORD(const std::string& name, uint32_t& value);
    bool ReadBool(const std::string& name, bool& value);
    bool ReadString(const std::string& name, std::string& value);
    void Delete(const std::string& name);

    // What to tell the player about a settings file that could not be read whole (what was wrong,
    // that those values are back to their defaults, where the file was kept); "" when nothing was
    // wrong. Told once: later calls give "". The text passes through the demo, so that a replay
    // tells what its recording told.
    std::string TakeLoadProblem();

    // The store itself, past the demo, for what is this machine's own (a cache, an overlay's last
    // text); null without a key.
    SettingsStore* MachineStore() { return Open(); }

    // Writes between the two go into one whole-file write at the end; false without a key.
    bool BeginBatch();
    void EndBatch();
    // Writes the file when a value in the store changed since it was read or written, unless a
    // batch is open (its end writes it); a write that changes nothing leaves the file alone. False
    // when the write failed, with the reason logged.
    bool SaveChanges();

private:
    SettingsStore* Open();

    DemoRecorder& mDemo;
    std::string mKey;
    std::unique_ptr<SettingsStore> mStore;
    // The key the open store belongs to.
    std::string mStoreKey;
    bool mBatch = false;
    bool mProblemTaken = false;
};

} // namespace Olvarn
