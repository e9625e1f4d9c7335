// The listening socket on POSIX.
#include "platform/network/Listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Olvarn
{

Listener::~Listener()
{
    Close();
}

bool Listener::Listen(const SocketAddress& at, int backlog)
{
    // Closing first lets Listen be called again on an open listener without leaking the previous
    // socket.
    Close();
    mFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (mFd < 0)
        return false;
    int on = 1;
    // Allows binding a port still held by connections of an earlier run; a failure here is ignored
    // and bind decides.
    setsockopt(mFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(at.mPort));
    address.sin_addr.s_addr = htonl(at.mAddress);
    // On either failure the socket is closed, so IsOpen reports false afterwards.
    if (bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(mFd, backlog) != 0) {
        Close();
        return false;
    }
    return true;
}

// With Listen given port 0 this is the port the system chose; 0 when closed or when the query
// fails.
int Listener::Port() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (mFd < 0 || getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

bool Listener::Accept(Socket& out, int timeoutMs, SocketAddress* peer)
{
    if (mFd < 0)
        return false;
    pollfd waiting{mFd, POLLIN, 0};
    // Timeout and poll error both give false; a negative timeoutMs waits without limit, 0 only
    // checks.
    if (poll(&waiting, 1, timeoutMs) <= 0)
        return false;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // A connection can still fail to be accepted after readiness was reported, which also gives
    // false.
    int fd = accept4(mFd, reinterpret_cast<sockaddr*>(&from), &fromLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    if (peer) {
        peer->mAddress = ntohl(from.sin_addr.s_addr);
        peer->mPort = ntohs(from.sin_port);
    }
    out.Adopt(fd);
    return true;
}

void Listener::Close()
{
    if (mFd >= 0)
        close(mFd);
    mFd = -1;
}

} // namespace Olvarn
