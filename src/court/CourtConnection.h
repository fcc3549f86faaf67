#pragma once

#include "court/AnswerChecks.h"
#include "court/CourtAnswer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>

class CourtLink;

// One exchange with the court, carried by libcurl on CourtLink's multi handle: one request sent on a
// fresh connection that is closed afterwards, one answer read. Nothing is ever sent a second time
// and no connection is reused, so a court that drops the line sees exactly one request per
// attempt. http (loopback courts only) or https (TLS 1.2 or later, the peer verified against the
// system's authorities and the URL's host); no redirect followed; the name's addresses raced as
// curl races them. A loopback court is reached directly; any other through the proxy curl's
// https_proxy and no_proxy conventions name, if any. The whole exchange is bounded by the request's
// time-out, the answer by AnswerChecks' bounds as it arrives.
//
// The connection deletes itself once it is over. Made with an owner, it ends (with no answer)
// when the owner goes away.
class CourtConnection : public QObject
{
    Q_OBJECT

    struct Outcome
    {
        std::optional<CourtAnswer> answer;
        std::coroutine_handle<> waiter;
    };

public:
    // Awaits the end of the exchange; resumes its coroutine from the event loop, never from inside
    // the connection's own signals, so the awaiting side may destroy whatever it likes.
    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<Outcome> outcome)
            : m_outcome(std::move(outcome))
        {
        }
        [[nodiscard]] bool await_ready() const noexcept { return m_outcome->answer.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { m_outcome->waiter = waiter; }
        CourtAnswer await_resume() { return std::move(*m_outcome->answer); }

    private:
        std::shared_ptr<Outcome> m_outcome;
    };

    // Without a time-out of its own a request is bounded by this one.
    static constexpr int defaultTimeoutMs = 30000;

    // What the office calls itself on every request: "Axwright/<version>".
    [[nodiscard]] static QByteArray userAgent();

    explicit CourtConnection(QObject *owner = nullptr);
    ~CourtConnection() override;

    // Starts the exchange with the request's URL, raw headers and transfer time-out; once only.
    [[nodiscard]] Awaiter exchange(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body);
    // Ends the exchange now, with no answer.
    void abort();
    [[nodiscard]] bool isFinished() const { return m_outcome->answer.has_value(); }

private:
    friend class CourtLink;
    struct Transfer;

    bool start(const QNetworkRequest &request, const QByteArray &verb);
    // Curl has ended the transfer with this CURLcode.
    void transferDone(int code);
    void deadlineReached();
    void finish(CourtAnswer answer);
    static size_t onHeader(char *bytes, size_t size, size_t count, void *connection);
    static size_t onBody(char *bytes, size_t size, size_t count, void *connection);

    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
    std::unique_ptr<Transfer> m_transfer;
    QPointer<CourtLink> m_link;
    QByteArray m_body;
    AnswerChecks m_checks;
    QDeadlineTimer m_deadline;
    QTimer m_timer;
    int m_timeoutMs = defaultTimeoutMs;
    bool m_started = false;
    bool m_dying = false;
};
