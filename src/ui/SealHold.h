#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The seal's two seconds, measured on a monotonic clock. Qt Quick's animation clock (which a QML
// Timer follows) may run ahead of real time, so the timer here only wakes the hold; the clock
// decides, and a wake that comes early is put back to sleep for what is left.
class SealHold : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
    Q_PROPERTY(int duration READ duration CONSTANT)

public:
    // Milliseconds on a clock that never goes back; the office uses a QElapsedTimer.
    using Clock = std::function<qint64()>;

    explicit SealHold(QObject *parent = nullptr);

    [[nodiscard]] bool holding() const { return m_holding; }
    [[nodiscard]] static constexpr int duration() { return 2000; }

    // Starts a hold unless one is in progress; a hold in progress goes on untouched.
    Q_INVOKABLE void begin();
    // Ends a hold without completing it; nothing happens when none is in progress.
    Q_INVOKABLE void cancel();

    // For tests: the clock the hold is measured on.
    void setClock(Clock clock);

signals:
    // Once per hold, when the clock shows the whole duration held.
    void completed();
    void holdingChanged();

private:
    void wake();
    void setHolding(bool holding);
    [[nodiscard]] qint64 now() const { return m_clock(); }

    QElapsedTimer m_monotonic;
    Clock m_clock;
    QTimer m_timer;
    qint64 m_startedAt = 0;
    bool m_holding = false;
};
