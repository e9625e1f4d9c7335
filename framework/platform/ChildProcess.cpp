// A helper program on a socket pair that is both its standard input and output.
#include "platform/ChildProcess.h"
#include "platform/Process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace Olvarn
{

namespace
{

constexpr int kExitWaitMs = 500;
constexpr int64_t kTerminationSliceMs = 100;

int64_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, std::string& error)
{
    if (argv.empty()) {
        error = "no program";
        return nullptr;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    // dup2 clears close-on-exec on the copies, so only the child's end reaches it, as 0 and 1.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error = std::strerror(spawned);
        return nullptr;
    }
    std::unique_ptr<ChildProcess> child(new ChildProcess());
    child->mPid = pid;
    child->mFd = fds[0];
    return child;
}

ChildProcess::~ChildProcess()
{
    if (mFd >= 0)
        close(mFd);
    if (mPid <= 0)
        return;
    // A child told that its input ended goes by itself; one that does not is stopped.
    const int64_t until = NowMs() + kExitWaitMs;
    while (waitpid(mPid, nullptr, WNOHANG) == 0) {
        if (NowMs() >= until) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
            break;
        }
        const timespec step{0, 2000000};
        nanosleep(&step, nullptr);
    }
}

bool ChildProcess::WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    size_t sent = 0;
    while (sent < text.size()) {
        // No SIGPIPE from a child that has gone: the failed send says so.
        const ssize_t n = send(mFd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs, size_t maxBytes, std::string& error)
{
    const int64_t until = NowMs() + timeoutMs;
    for (;;) {
        const size_t end = mPending.find('\n');
        if (end != std::string::npos && end <= maxBytes) {
            line = mPending.substr(0, end);
            mPending.erase(0, end + 1);
            return true;
        }
        if (mPending.size() > maxBytes) {
            error = "a line too long";
            return false;
        }
        const int64_t left = until - NowMs();
        if (left <= 0) {
            error = "no answer in time";
            return false;
        }
        // A helper that hangs must not hold the program past a termination request: the wait looks
        // for one between short slices and leaves it to the event pump.
        if (Process::TerminationPending()) {
            error = "the program is ending";
            return false;
        }
        pollfd p{mFd, POLLIN, 0};
        const int ready = poll(&p, 1, int(std::min<int64_t>(left, kTerminationSliceMs)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[1024];
        const ssize_t n = recv(mFd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "the helper ended";
            return false;
        }
        mPending.append(buffer, size_t(n));
    }
}

void ChildProcess::CloseInput()
{
    shutdown(mFd, SHUT_WR);
}

} // namespace Olvarn
