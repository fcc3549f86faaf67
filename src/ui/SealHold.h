#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// The seal's two seconds, judged by the hand and guarded by a monotonic clock.
//
// The hand's time is the input events' own: a release stamped before the press's time plus two
// seconds ends the hold, however late the office gets to it. The monotonic clock wakes the hold and
// guards "at least two seconds" on this side too. When it wakes, the hold does not complete on its own
// word: it asks the window system to settle first (take in every input event already delivered and
// say whether the hand still holds), and decides only then.
//
// A held key repeats. Where the window system does not mark a repeat, it shows up as a release
// followed at once by a press of the same key, stamped alike; so a key's release only ends the hold
// once no such press has followed it.
class SealHold : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)

public:
    enum class Hand { Pointer, Key };
    // What the window system says of the hand after it has settled.
    enum class Presence {
        Held,    // still down, and its events come to this window
        LetGo,   // up, or going elsewhere
        Unknown, // this window system cannot say
    };
    // Milliseconds on a clock that never goes back; the office uses a QElapsedTimer.
    using Clock = std::function<qint64()>;
    // Takes in every input event the window system has delivered, then answers, once and later
    // (never from inside the call).
    using Settle = std::function<void(Hand, std::function<void(Presence)>)>;

    explicit SealHold(QObject *parent = nullptr);

    [[nodiscard]] bool holding() const { return m_holding; }
    [[nodiscard]] static constexpr int duration() { return 2000; }
    // A release and a press of a held key this close together, by their own times, are one repeat.
    [[nodiscard]] static constexpr int repeatGap() { return 10; }
    // How long a key's release waits for the press of a repeat before it counts.
    [[nodiscard]] static constexpr int repeatGrace() { return 120; }

    // The hand's input, with each event's own time (milliseconds, wrapping as the window system's do).
    void press(Hand hand, quint64 eventTime, bool autoRepeat = false);
    void release(Hand hand, quint64 eventTime, bool autoRepeat = false);
    // The window or the control lost this hand (focus, the grab): a hold it began ends.
    void lose(Hand hand);
    // The control can no longer be held at all (hidden, disabled, its window gone): any hold ends.
    void loseAll();

    void setClock(Clock clock);
    // Without one, a settle is a turn of the event loop that knows nothing more.
    void setSettle(Settle settle);

    // The timers' wake; public so that a test can stand for one that came.
    void wake();

signals:
    // Once per hold, when the hand has held for the whole duration.
    void completed();
    // Once per hold that ends without completing: let go early, or the hand lost.
    void cancelled();
    void holdingChanged();

private:
    void begin(Hand hand, quint64 eventTime);
    void end(bool complete);
    void settle();
    void settled(Presence presence);
    void judgeRelease(quint64 releaseTime);
    [[nodiscard]] qint64 handHeld(quint64 until) const;
    [[nodiscard]] qint64 now() const { return m_clock(); }
    [[nodiscard]] qint64 monotonicHeld() const { return now() - m_startedAt; }

    QElapsedTimer m_monotonic;
    Clock m_clock;
    Settle m_settle;
    QTimer m_timer;
    QTimer m_grace;
    Hand m_hand = Hand::Pointer;
    qint64 m_startedAt = 0;
    quint64 m_pressTime = 0;
    bool m_holding = false;
    // The key is down (by its own events): its further presses are repeats, never a new hold.
    bool m_keyDown = false;
    // A key's release that a repeat's press may still follow.
    bool m_releasePending = false;
    quint64 m_releaseTime = 0;
    // A settle is asked for and not yet answered; the number tells a stale answer from the current.
    bool m_settling = false;
    quint64 m_settleNumber = 0;
};
