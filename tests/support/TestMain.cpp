// Test entry: every test program runs headless, with the user's folders in a scratch place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/TempDir.h"

namespace
{
constexpr const char* kRunFolderVariable = "TAMBERLO_TEST_RUN_DIR";
}

// The system's software OpenGL driver keeps blocks it never frees; once a test lets the driver go at its
// end, the leak check finds them unreachable. They are the driver's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\n";
}

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    // Every temporary folder of the run lies in one, which the process that made it removes at its
    // end. A death test's child (forked, or started again through this entry) ends where the test
    // makes it fail, before any destructor runs: the folders it made lie in the parent's and go
    // with it. The run's children know it from the environment and leave its removal to the parent.
    std::unique_ptr<testsupport::TempDir> run;
    const char* inherited = std::getenv(kRunFolderVariable);
    if (!inherited || !*inherited) {
        run = std::make_unique<testsupport::TempDir>();
        setenv(kRunFolderVariable, run->Path().c_str(), 1);
        // Tests that drop to an unprivileged user open the folders they make inside it: that user must
        // be able to pass through, as through /tmp, without listing it.
        std::filesystem::permissions(run->Path(),
                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        // Programs the tests start put their own temporary files there too.
        setenv("TMPDIR", run->Path().c_str(), 1);
    }

    int result = 0;
    {
        // Nothing a test writes may reach the real user's folders.
        testsupport::TempDir home;
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            std::string dir = home.Path() + "/" + var;
            std::filesystem::create_directories(dir);
            setenv(var, dir.c_str(), 1);
        }

        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
