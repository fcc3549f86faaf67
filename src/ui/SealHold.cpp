/*
 * Runs one hold at a time: begin notes the start and arms a single-shot timer, and wake re-arms it
 * or completes the hold.
 */
#include "SealHold.h"

SealHold::SealHold(QObject *parent) : QObject(parent)
{
    m_monotonic.start();
    m_clock = [this] { return m_monotonic.elapsed(); };
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SealHold::wake);
}

void SealHold::begin()
{
    if (m_holding)
        return;
    m_startedAt = now();
    setHolding(true);
    m_timer.start(duration());
}

void SealHold::cancel()
{
    m_timer.stop();
    setHolding(false);
}

void SealHold::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void SealHold::wake()
{
    if (!m_holding)
        return;
    // A wake at 1990 ms leaves 10, so the timer runs 10 ms more.
    const qint64 left = duration() - (now() - m_startedAt);
    if (left > 0) {
        m_timer.start(int(left));
        return;
    }
    // Cleared before completed goes out, so a slot may begin anew.
    setHolding(false);
    emit completed();
}

void SealHold::setHolding(bool holding)
{
    if (m_holding == holding)
        return;
    m_holding = holding;
    emit holdingChanged();
}
