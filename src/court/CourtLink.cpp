#include "court/CourtLink.h"

#include "court/CourtConnection.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

CourtLink *current = nullptr;

std::optional<CourtLink::TestSeam> &seam()
{
    static std::optional<CourtLink::TestSeam> value;
    return value;
}

} // namespace

void CourtLink::setTestSeam(std::optional<TestSeam> value)
{
    seam() = std::move(value);
}

const std::optional<CourtLink::TestSeam> &CourtLink::testSeam()
{
    return seam();
}

CourtLink &CourtLink::instance()
{
    if (!current) {
        current = new CourtLink();
        // Ended with the application, while its event loop's objects still stand.
        qAddPostRoutine([] { delete std::exchange(current, nullptr); });
    }
    return *current;
}

CourtLink::CourtLink()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CourtLink::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CourtLink::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CourtLink::~CourtLink()
{
    // Every transfer still under way ends with no answer, and leaves the multi handle.
    const auto transfers = m_transfers;
    for (auto *easy : transfers) {
        CourtConnection *connection = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &connection);
        if (connection)
            connection->abort();
        remove(easy);
    }
    curl_multi_cleanup(m_multi);
    for (const auto &[socket, watch] : m_watches) {
        delete watch.read;
        delete watch.write;
    }
}

bool CourtLink::add(void *easy)
{
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK)
        return false;
    m_transfers.append(easy);
    return true;
}

void CourtLink::remove(void *easy)
{
    if (m_transfers.removeOne(easy))
        curl_multi_remove_handle(m_multi, easy);
}

int CourtLink::onSocket(void *, int socket, int what, void *link, void *)
{
    static_cast<CourtLink *>(link)->watch(socket, what);
    return 0;
}

int CourtLink::onTimer(void *, long timeoutMs, void *link)
{
    auto &timer = static_cast<CourtLink *>(link)->m_timer;
    // Curl is never called back into from its own callback: a time-out of 0 runs from the loop.
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(std::min<long>(timeoutMs, std::numeric_limits<int>::max())));
    return 0;
}

void CourtLink::watch(int socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        if (const auto found = m_watches.find(socket); found != m_watches.end()) {
            retire(found->second.read);
            retire(found->second.write);
            m_watches.erase(found);
        }
        return;
    }
    auto &watch = m_watches[socket];
    enable(watch.read, socket, true, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    enable(watch.write, socket, false, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CourtLink::enable(QSocketNotifier *&notifier, int socket, bool read, bool on)
{
    if (!on) {
        if (notifier)
            notifier->setEnabled(false);
        return;
    }
    if (!notifier) {
        notifier = new QSocketNotifier(socket, read ? QSocketNotifier::Read : QSocketNotifier::Write, this);
        connect(notifier, &QSocketNotifier::activated, this,
                [this, socket, read] { act(socket, read ? CURL_CSELECT_IN : CURL_CSELECT_OUT); });
    }
    notifier->setEnabled(true);
}

void CourtLink::retire(QSocketNotifier *notifier)
{
    // The socket may be closed, and its number taken again, before the loop comes back: the
    // notifier falls silent now and goes later, as it may be the one whose signal is running.
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
}

void CourtLink::act(int socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    readMessages();
}

void CourtLink::readMessages()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        auto *easy = message->easy_handle;
        const auto result = message->data.result;
        CourtConnection *connection = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &connection);
        // The connection takes its handle out of the multi handle, which ends the message.
        if (connection)
            connection->transferDone(int(result));
        else
            remove(easy);
    }
}
