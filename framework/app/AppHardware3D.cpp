// The application's side of hardware rendering: the settings values the renderer and its acceptance
// test keep in the application's key.
#include "app/AppSteps.h"
#include "app/OlvarnAppBase.h"

namespace Olvarn
{

// The acceptance test's cache is this machine's own and goes past the demo: a replay skips the test
// and takes only its findings from the recording, so cache reads in the stream would put the replay
// out of step.
bool OlvarnAppBase::ReadSetting(const std::string& name, uint32_t& type, std::vector<uint8_t>& data)
{
    SettingsStore* store = Steps::OpenSettings(*this);
    SettingsStore::Value value;
    if (!store || !store->Get(name, value)) {
        data.clear();
        return false;
    }
    type = value.mType;
    data.assign(value.mData.begin(), value.mData.end());
    return true;
}

bool OlvarnAppBase::WriteSetting(const std::string& name, uint32_t type, const std::vector<uint8_t>& data)
{
    SettingsStore* store = Steps::OpenSettings(*this);
    if (!store)
        return false;
    store->Set(name, type, data.data(), static_cast<uint32_t>(data.size()));
    return mState->mSettings.SaveChanges();
}

void OlvarnAppBase::BeginSettingsBatch()
{
    mState->mSettings.BeginBatch();
}

void OlvarnAppBase::EndSettingsBatch()
{
    mState->mSettings.EndBatch();
}

bool OlvarnAppBase::WriteSettingString(const std::string& name, const std::string& text)
{
    return mState->mSettings.WriteString(name, text);
}

} // namespace Olvarn
