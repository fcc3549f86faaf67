#include "SealHold.h"

#include <QMetaObject>

SealHold::SealHold(QObject *parent) : QObject(parent)
{
    m_monotonic.start();
    m_clock = [this] { return m_monotonic.elapsed(); };
    for (auto *timer : {&m_timer, &m_grace}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, &SealHold::wake);
    }
}

void SealHold::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void SealHold::setSettle(Settle settle)
{
    m_settle = std::move(settle);
}

void SealHold::press(Hand hand, quint64 eventTime, bool autoRepeat)
{
    if (hand == Hand::Key) {
        if (m_releasePending) {
            m_releasePending = false;
            m_grace.stop();
            // Stamped with the release before it: the key never came up, this is its repeat.
            if (qint32(quint32(eventTime) - quint32(m_releaseTime)) <= repeatGap())
                return;
            // The key did come up in between: that release ends the hold, and this is a new press.
            m_keyDown = false;
            judgeRelease(m_releaseTime);
        } else if (autoRepeat || m_keyDown) {
            return;
        }
        m_keyDown = true;
    }
    if (m_holding)
        return;
    begin(hand, eventTime);
}

void SealHold::release(Hand hand, quint64 eventTime, bool autoRepeat)
{
    if (hand == Hand::Pointer) {
        if (m_holding && m_hand == Hand::Pointer)
            judgeRelease(eventTime);
        return;
    }
    if (autoRepeat || !m_keyDown)
        return;
    // Whether this release counts depends on what follows it: a repeat's press, or nothing.
    m_releasePending = true;
    m_releaseTime = eventTime;
    m_grace.start(repeatGrace());
}

void SealHold::lose(Hand hand)
{
    if (hand == Hand::Key) {
        m_keyDown = false;
        m_releasePending = false;
        m_grace.stop();
    }
    if (m_holding && m_hand == hand)
        end(false);
}

void SealHold::loseAll()
{
    lose(Hand::Key);
    lose(Hand::Pointer);
}

void SealHold::begin(Hand hand, quint64 eventTime)
{
    m_hand = hand;
    m_pressTime = eventTime;
    m_startedAt = now();
    m_settling = false;
    ++m_settleNumber;
    m_holding = true;
    emit holdingChanged();
    m_timer.start(duration());
}

void SealHold::end(bool complete)
{
    m_timer.stop();
    m_settling = false;
    ++m_settleNumber;
    if (!m_holding)
        return;
    m_holding = false;
    emit holdingChanged();
    if (complete)
        emit completed();
    else
        emit cancelled();
}

qint64 SealHold::handHeld(quint64 until) const
{
    // The window system's times wrap; a hold is short, so the difference of the low 32 bits is the
    // time between them, and a release stamped before its press counts as at once.
    return qMax<qint32>(0, qint32(quint32(until) - quint32(m_pressTime)));
}

void SealHold::judgeRelease(quint64 releaseTime)
{
    if (!m_holding)
        return;
    end(handHeld(releaseTime) >= duration() && monotonicHeld() >= duration());
}

void SealHold::wake()
{
    if (!m_holding) {
        // A released key that no repeat followed, after the hold was over.
        if (m_releasePending && !m_grace.isActive()) {
            m_releasePending = false;
            m_keyDown = false;
        }
        return;
    }
    if (m_settling)
        return;
    // A key's release still waits for the press of a repeat.
    if (m_releasePending && m_grace.isActive())
        return;
    const qint64 left = duration() - monotonicHeld();
    if (!m_releasePending && left > 0) {
        m_timer.start(int(left));
        return;
    }
    settle();
}

void SealHold::settle()
{
    m_settling = true;
    const quint64 number = m_settleNumber;
    QPointer<SealHold> self(this);
    auto done = [self, number](Presence presence) {
        if (self && self->m_settling && self->m_settleNumber == number)
            self->settled(presence);
    };
    if (m_settle) {
        m_settle(m_hand, std::move(done));
        return;
    }
    // Where the window system gives no better word, one turn of the event loop is all the settling
    // there is: what the hold already knows decides.
    QMetaObject::invokeMethod(this, [done] { done(Presence::Unknown); }, Qt::QueuedConnection);
}

void SealHold::settled(Presence presence)
{
    m_settling = false;
    if (!m_holding)
        return;
    // Every event delivered before the settle has been taken in, and no repeat's press followed the
    // key's release: the key came up then.
    if (m_releasePending) {
        // Without the window system's word, the grace alone tells a release from a repeat's; its
        // wake settles again.
        if (presence == Presence::Unknown && m_grace.isActive())
            return;
        m_releasePending = false;
        m_keyDown = false;
        judgeRelease(m_releaseTime);
        return;
    }
    const qint64 left = duration() - monotonicHeld();
    if (left > 0) {
        m_timer.start(int(left));
        return;
    }
    // Up, with no release here: it went to another window.
    end(presence != Presence::LetGo);
}
