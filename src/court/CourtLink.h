#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>
#include <unordered_map>

class CourtConnection;
class QSocketNotifier;

// libcurl's multi interface joined to Qt's event loop: a socket notifier for each socket curl asks
// to watch, one timer for the time-outs curl asks for, and curl's messages read after each action,
// each finished transfer handed back to its CourtConnection. One for the thread the office runs on
// (the main thread), made when the first exchange starts and ended with the application, which ends
// every transfer still under way first.
class CourtLink : public QObject
{
    Q_OBJECT

public:
    // For tests only: where names resolve, and whom to trust, in place of the machine's own
    // resolver and authorities. Applies to every exchange that starts while it is set.
    struct TestSeam
    {
        // curl's CURLOPT_RESOLVE entries, "host:port:address[,address…]", tried in their order.
        QList<QByteArray> resolve;
        // PEM certificates of the authorities trusted instead of the system's; none: the system's.
        QByteArray authorities;
    };
    static void setTestSeam(std::optional<TestSeam> seam);
    [[nodiscard]] static const std::optional<TestSeam> &testSeam();

    // The link of the calling thread; there must be a QCoreApplication.
    static CourtLink &instance();

    // Starts and stops a transfer (a CURL handle whose private pointer is its CourtConnection).
    bool add(void *easy);
    void remove(void *easy);

private:
    CourtLink();
    ~CourtLink() override;

    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    static int onSocket(void *easy, int socket, int what, void *link, void *socketData);
    static int onTimer(void *multi, long timeoutMs, void *link);
    void watch(int socket, int what);
    void enable(QSocketNotifier *&notifier, int socket, bool read, bool on);
    static void retire(QSocketNotifier *notifier);
    void act(int socket, int events);
    void readMessages();

    void *m_multi = nullptr;
    QTimer m_timer;
    std::unordered_map<int, Watch> m_watches;
    QList<void *> m_transfers;
};
