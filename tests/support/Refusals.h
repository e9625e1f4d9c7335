// Tests of what the program does when the system refuses it a file or a folder. Root is refused
// nothing, so under root such a test cannot make the refusal and skips; tools/test.sh then runs these
// tests again as an ordinary user with TAMBERLO_TEST_UNPRIVILEGED set (tools/test-unprivileged.sh),
// and there a refusal that did not come is a broken run, never a skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testsupport
{

inline bool RunForRefusals()
{
    const char* value = std::getenv("TAMBERLO_TEST_UNPRIVILEGED");
    return value && std::string(value) == "1";
}

} // namespace testsupport

// Ends the test when `refused` is false: a skip under root, a failure in the unprivileged run.
#define SKIP_UNLESS_REFUSED(refused, what)                                                                             \
    do {                                                                                                               \
        if (!(refused)) {                                                                                              \
            if (testsupport::RunForRefusals())                                                                         \
                FAIL() << what << " although the run is unprivileged";                                                 \
            GTEST_SKIP() << what << " (running with every permission)";                                                \
        }                                                                                                              \
    } while (false)
