#pragma once

#include <QObject>
#include <chrono>
#include <coroutine>
#include <memory>

class QTimer;

// A handle on a task that can be called off. A pause awaited with it ends early on cancel().
class Cancellation : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    void cancel();

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// A pause on the main thread's event loop, for `co_await`. The awaiting task is always resumed
// from the event loop, never from inside the caller of cancel(), so a cancel cannot re-enter it.
class Pause
{
public:
    explicit Pause(std::chrono::milliseconds duration, std::shared_ptr<Cancellation> cancellation = {});

    [[nodiscard]] bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() const noexcept {}

private:
    std::chrono::milliseconds m_duration;
    std::shared_ptr<Cancellation> m_cancellation;
};
