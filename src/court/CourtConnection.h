#pragma once

#include "court/AnswerReader.h"
#include "court/CourtAnswer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>

class QTcpSocket;

// One exchange with the court on a connection of its own: one request written, one answer read,
// then the connection is closed. Nothing is ever sent a second time and no connection is reused,
// so a court that drops the line sees exactly one request per attempt. Plain http (loopback
// courts only) or https with the peer verified as Qt verifies it; never through a proxy; no
// redirect followed. The whole exchange is bounded by the request's time-out, and the answer by
// AnswerReader's bounds as it arrives.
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

    explicit CourtConnection(QObject *owner = nullptr);
    ~CourtConnection() override;

    // Starts the exchange with the request's URL, raw headers and transfer time-out; once only.
    [[nodiscard]] Awaiter exchange(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body);
    // Ends the exchange now, with no answer.
    void abort();
    [[nodiscard]] bool isFinished() const { return m_outcome->answer.has_value(); }

private:
    void open(const QUrl &url);
    void writeRequest();
    void readAnswer();
    void lineClosed();
    void deadlineReached();
    void finish(CourtAnswer answer);

    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
    QTcpSocket *m_socket = nullptr;
    QByteArray m_request;
    AnswerReader m_reader;
    QDeadlineTimer m_deadline;
    QTimer m_timer;
    bool m_dying = false;
};
