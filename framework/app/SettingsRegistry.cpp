// The application's settings under its key, synchronised with the demo.
#include "app/SettingsRegistry.h"

#include <algorithm>
#include <vector>

#include "demo/DemoRecorder.h"
#include "platform/Log.h"

namespace Olvarn
{

SettingsRegistry::SettingsRegistry(DemoRecorder& demo) : mDemo(demo) {}

SettingsRegistry::~SettingsRegistry() = default;

// Opens the store lazily and keeps it for as long as the key stays the same. A SetKey to a
// different key makes the next call build and Load a new store, so the old store's unsaved values
// are dropped with it. An empty key gives null, and every caller treats that as "no settings".
SettingsStore* SettingsRegistry::Open()
{
    if (mKey.empty())
        return nullptr;
    if (!mStore || mStoreKey != mKey) {
        mStore = std::make_unique<SettingsStore>(SettingsStore::PathForKey(mKey));
        mStore->Load();
        mStoreKey = mKey;
    }
    return mStore.get();
}

// On entry size is the capacity of data; on success it becomes the number of bytes written. During
// a replay the recording supplies type, data and size and the store is never opened; while
// recording, each read is logged, failed ones included, so a replay meets the same sequence of
// answers.
bool SettingsRegistry::ReadValue(const std::string& name, uint32_t& type, unsigned char* data, uint32_t& size)
{
    if (mKey.empty())
        return false;
    if (mDemo.Playing())
        return mDemo.PlayRegistryRead(type, data, size);
    SettingsStore* store = Open();
    SettingsStore::Value value;
    // A value longer than the caller's buffer counts as missing rather than being cut short, and
    // data, type and size stay untouched.
    if (!store || !store->Get(name, value) || value.mData.size() > size) {
        mDemo.RecordRegistryRead(false, 0, nullptr, 0);
        return false;
    }
    type = value.mType;
    size = static_cast<uint32_t>(value.mData.size());
    std::copy(value.mData.begin(), value.mData.end(), data);
    mDemo.RecordRegistryRead(true, type, data, size);
    return true;
}

// During a replay the result comes from the recording and nothing reaches the store or the file.
// Otherwise the value is set and written out at once through SaveChanges, unless a batch is open,
// in which case the write succeeds and EndBatch saves later.
bool SettingsRegistry::WriteValue(const std::string& name, uint32_t type, const unsigned char* data, uint32_t size)
{
    if (mKey.empty())
        return false;
    if (mDemo.Playing())
        return mDemo.PlayRegistryWrite();
    SettingsStore* store = Open();
    if (!store)
        return false;
    store->Set(name, type, data, size);
    bool ok = SaveChanges();
    mDemo.RecordRegistryWrite(ok);
    return ok;
}

bool SettingsRegistry::WriteString(const std::string& name, const std::string& text)
{
    return WriteValue(name, SettingsStore::kString, reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<uint32_t>(text.size()));
}

bool SettingsRegistry::WriteDWORD(const std::string& name, uint32_t value)
{
    // Stored low byte first, so 0x12345678 becomes the bytes 78 56 34 12, which ReadDWORD puts
    // back together in the same order.
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return WriteValue(name, SettingsStore::kDWord, bytes, 4);
}

bool SettingsRegistry::ReadDWORD(const std::string& name, uint32_t& value)
{
    unsigned char bytes[4] = {};
    uint32_t type = 0, size = 4;
    // A value stored under another type or with another length reads as absent, and value keeps
    // whatever the caller put in it.
    if (!ReadValue(name, type, bytes, size) || type != SettingsStore::kDWord || size != 4)
        return false;
    // The top byte is widened before its shift by 24, so a byte of 0x80 or more does not pass
    // through a signed int.
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool SettingsRegistry::ReadBool(const std::string& name, bool& value)
{
    uint32_t number = 0;
    if (!ReadDWORD(name, number))
        return false;
    value = number != 0;
    return true;
}

bool SettingsRegistry::ReadString(const std::string& name, std::string& value)
{
    // The buffer is as large as the store allows any value to be, so a stored string is never
    // refused for length; size comes back as the string's byte count.
    std::vector<unsigned char> bytes(SettingsStore::kMaxValueBytes);
    uint32_t type = 0, size = static_cast<uint32_t>(bytes.size());
    if (!ReadValue(name, type, bytes.data(), size) || type != SettingsStore::kString)
        return false;
    value.assign(bytes.begin(), bytes.begin() + size);
    return true;
}

// Deletions are not logged in the demo. The file is written only when Remove reports that a value
// was actually there.
void SettingsRegistry::Delete(const std::string& name)
{
    // A replay leaves this machine's settings as they are.
    if (mDemo.Playing())
        return;
    SettingsStore* store = Open();
    if (store && store->Remove(name))
        SaveChanges();
}

std::string SettingsRegistry::TakeLoadProblem()
{
    // The flag is set even when the text turns out empty, so a problem noticed by a later reopen
    // is never reported.
    if (mProblemTaken)
        return std::string();
    mProblemTaken = true;
    std::string text;
    // A replay reads no settings of this machine: the recording's text stands.
    if (!mDemo.Playing() && mStore && !mStore->LoadProblem().empty()) {
        text = "The settings could not be read whole: " + mStore->LoadProblem() +
               ". Those that could not be read are back to their defaults.";
        if (!mStore->MovedTo().empty())
            text += " The damaged file was kept as " + mStore->MovedTo() + ".";
    }
    // The text goes through the demo in every case, even when empty, so recording and replay take
    // the same number of steps.
    return mDemo.SyncString(text);
}

bool SettingsRegistry::BeginBatch()
{
    if (!Open())
        return false;
    // While set, SaveChanges skips writing, so WriteValue calls only change the store in memory.
    mBatch = true;
    return true;
}

void SettingsRegistry::EndBatch()
{
    // Cleared before saving, because SaveChanges writes nothing while a batch is open.
    mBatch = false;
    SaveChanges();
}

bool SettingsRegistry::SaveChanges()
{
    // A replay changes no value in the store, so it writes nothing here either.
    SettingsStore* store = Open();
    // Gives true without writing while a batch is open or when nothing changed; false only without
    // a store.
    if (!store || mBatch || !store->HasUnsavedChanges())
        return store != nullptr;
    if (store->Save())
        return true;
    LogWrite(LogLevel::Warning, "%s", store->LastError().c_str());
    return false;
}

} // namespace Olvarn
