#pragma once

#include <pthread.h>

#include <cstddef>
#include <system_error>
#include <thread>

// While one stands, no thread can be started in this process: every new thread asks for a stack
// larger than any address space, so starting one fails as it does when a process runs out of them.
class NoThreads
{
public:
    NoThreads()
    {
        if (pthread_getattr_default_np(&m_before) != 0)
            return;
        m_saved = true;
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        m_set = pthread_attr_setstacksize(&huge, std::size_t(1) << 48) == 0 && pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoThreads()
    {
        if (m_set)
            pthread_setattr_default_np(&m_before);
        if (m_saved)
            pthread_attr_destroy(&m_before);
    }
    NoThreads(const NoThreads &) = delete;
    NoThreads &operator=(const NoThreads &) = delete;

    // Whether starting a thread fails now, as it should.
    [[nodiscard]] bool inForce() const
    {
        if (!m_set)
            return false;
        try {
            std::thread probe([] {});
            probe.join();
            return false;
        } catch (const std::system_error &) {
            return true;
        }
    }

private:
    pthread_attr_t m_before{};
    bool m_saved = false;
    bool m_set = false;
};
