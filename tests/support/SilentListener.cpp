#include "SilentListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket address for address and port, and its length; 0 when it is neither IPv4 nor IPv6.
socklen_t socketAddress(const QHostAddress &address, quint16 port, sockaddr_storage &storage)
{
    std::memset(&storage, 0, sizeof storage);
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto &six = reinterpret_cast<sockaddr_in6 &>(storage);
        six.sin6_family = AF_INET6;
        six.sin6_port = htons(port);
        const auto bytes = address.toIPv6Address();
        std::memcpy(&six.sin6_addr, &bytes, sizeof six.sin6_addr);
        return sizeof six;
    }
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto &four = reinterpret_cast<sockaddr_in &>(storage);
        four.sin_family = AF_INET;
        four.sin_port = htons(port);
        four.sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof four;
    }
    return 0;
}

enum class Attempt
{
    Made,
    Pending, // neither made nor refused within the wait
    Failed,
};

// Starts a connect without blocking and waits a while for its outcome.
Attempt tryConnect(int socket, const sockaddr_storage &address, socklen_t length, int waitMs)
{
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), length) == 0)
        return Attempt::Made;
    if (errno != EINPROGRESS)
        return Attempt::Failed;
    pollfd watched{socket, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, waitMs);
    if (ready == 0)
        return Attempt::Pending;
    int error = 0;
    socklen_t size = sizeof error;
    if (ready < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return Attempt::Failed;
    return Attempt::Made;
}

} // namespace

SilentListener::~SilentListener()
{
    close();
}

void SilentListener::close()
{
    for (const int filler : m_fillers)
        ::close(filler);
    m_fillers.clear();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
    m_port = 0;
}

bool SilentListener::listen(const QHostAddress &address, quint16 port)
{
    close();
    sockaddr_storage bound{};
    const auto length = socketAddress(address, port, bound);
    if (length == 0)
        return false;
    const int family = bound.ss_family;
    m_listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    const int one = 1;
    if (family == AF_INET6)
        ::setsockopt(m_listener, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    // A backlog of none: the first connection fills it, and it is never accepted.
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&bound), length) != 0 || ::listen(m_listener, 0) != 0) {
        close();
        return false;
    }
    socklen_t boundLength = sizeof bound;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&bound), &boundLength);
    m_port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(bound).sin6_port
                                      : reinterpret_cast<sockaddr_in &>(bound).sin_port);
    // Connections of its own until one is neither made nor refused: from then on the kernel drops
    // every attempt. A few tries at most.
    for (int tries = 0; tries < 8; ++tries) {
        const int filler = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (filler < 0)
            break;
        m_fillers.push_back(filler);
        const auto outcome = tryConnect(filler, bound, boundLength, 150);
        if (outcome == Attempt::Pending)
            return true;
        if (outcome == Attempt::Failed)
            break;
    }
    close();
    return false;
}
