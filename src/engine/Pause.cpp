#include "engine/Pause.h"

#include <QTimer>

void Cancellation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

Pause::Pause(std::chrono::milliseconds duration, std::shared_ptr<Cancellation> cancellation)
    : m_duration(duration), m_cancellation(std::move(cancellation))
{
}

bool Pause::await_ready() const noexcept
{
    return m_cancellation && m_cancellation->isCancelled();
}

void Pause::await_suspend(std::coroutine_handle<> awaiting)
{
    // The timer has no parent: it must fire even when the object that started the task is gone,
    // so that the task can see that for itself and end.
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QMetaObject::Connection wake;
    if (m_cancellation) {
        // A cancel wakes the task on the next turn of the event loop.
        wake = QObject::connect(m_cancellation.get(), &Cancellation::cancelled, timer, [timer] { timer->start(0); });
    }
    QObject::connect(timer, &QTimer::timeout, timer, [timer, awaiting, wake] {
        // Resumed exactly once: nothing may restart this timer after it fired.
        QObject::disconnect(wake);
        QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
        const auto task = awaiting;
        timer->deleteLater();
        task.resume();
    });
    timer->start(m_duration);
}
