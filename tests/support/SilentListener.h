#pragma once

#include <QHostAddress>

#include <vector>

// An address on this machine's loopback that neither answers nor refuses, as an address the
// network cannot route behaves: a listening socket that never accepts, its backlog filled at once
// by connections of its own, so that the kernel drops every further connection attempt and a
// connect to it neither succeeds nor fails until it gives up. No firewall rule, nothing outside
// this process: it ends with the object.
class SilentListener
{
public:
    SilentListener() = default;
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    // Listens on address and port (0: any free one) and fills the backlog; false when the port is
    // taken or the address cannot be had (no IPv6 loopback, say), or a connect still went through.
    bool listen(const QHostAddress &address, quint16 port = 0);
    [[nodiscard]] quint16 port() const { return m_port; }

private:
    void close();

    int m_listener = -1;
    std::vector<int> m_fillers;
    quint16 m_port = 0;
};
