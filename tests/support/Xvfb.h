// An Xvfb of a test's own on a display the server picks itself. A number made up by the test (from
// its pid, say) can be one another test of the same run, or another run on the machine, already
// holds: that Xvfb would refuse to start, and the test would go on against the other's server.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace testsupport
{

inline bool HaveXvfb()
{
    return access("/usr/bin/Xvfb", X_OK) == 0;
}

// The arguments of a small screen of the given depth, reached through its local socket alone.
inline std::vector<std::string> SmallScreen(int depth = 24)
{
    return {"-screen", "0", "320x240x" + std::to_string(depth), "-nolisten", "tcp"};
}

// Starts /usr/bin/Xvfb with the given arguments and returns once it takes connections: its pid, with
// its display's name (":N") in display; -1 when it did not start.
inline pid_t StartXvfb(const std::vector<std::string>& arguments, std::string& display)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    // Everything the child needs is made before the fork: the test may have threads of its own.
    const std::string fd = std::to_string(ready[1]);
    std::vector<const char*> argv{"Xvfb", "-displayfd", fd.c_str()};
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const pid_t server = fork();
    if (server == 0) {
        close(ready[0]);
        execv("/usr/bin/Xvfb", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(ready[1]);
    // The server writes its number and a line end once it listens; a server that fails closes the pipe.
    std::string number;
    char c = 0;
    ssize_t got = 0;
    while (server > 0 && ((got = read(ready[0], &c, 1)) == 1 || (got < 0 && errno == EINTR))) {
        if (got != 1)
            continue;
        if (c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (server < 0)
        return -1;
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        return -1;
    }
    display = ":" + number;
    return server;
}

} // namespace testsupport
