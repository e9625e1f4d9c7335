// A user data folder of the test's own, so every test starts without profiles or records.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/CLevelInfo.h"
#include "records/PlayerFiles.h"
#include "support/TempDir.h"

class RecordsFolder : public ::testing::Test
{
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", mDir.Path().c_str(), 1); }

    std::string SavesFile(const std::string& name) const { return tilvan::records::UserDataPath("saves/" + name); }

    testsupport::TempDir mDir;
};

// A records folder and a campaign of Levels levels, so that level indices and medal counts can be judged.
template <int Levels> class CampaignFolder : public RecordsFolder
{
protected:
    void SetUp() override
    {
        RecordsFolder::SetUp();
        tilvan::CLevelDefinitions::Instance().Clear();
        tilvan::CLevelDefinitions::Instance().mLevels.resize(kLevels);
    }
    void TearDown() override { tilvan::CLevelDefinitions::Instance().Clear(); }

    static constexpr int kLevels = Levels;
};
