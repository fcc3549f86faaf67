#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>

class QQmlEngine;
class QJSEngine;

// What a screen reader is told without the focus moving: each line goes out as a notification of
// its own (an accessible object with the Notification role, shown once), which the desktop's
// reader speaks whatever has the focus. Outcomes that come fast (a long run's rows) are told
// politely: at most one line every few seconds, the newest standing for those it replaced.
class Herald : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The last line told, for the screens' own tests.
    Q_PROPERTY(QString lastLine READ lastLine NOTIFY told)

public:
    using Clock = std::function<qint64()>;

    static Herald *create(QQmlEngine *, QJSEngine *);
    static Herald &shared();

    // Tells the line at once.
    Q_INVOKABLE void announce(const QString &line);
    // Tells the line unless another was told within the polite gap; then it waits for the gap's
    // end, and a newer polite line replaces it.
    Q_INVOKABLE void tell(const QString &line);
    // Drops a polite line still waiting (what it spoke of is over); the next polite line goes at once.
    Q_INVOKABLE void hush();
    // Tells assistive technology that the control's value (its progress) is now this.
    Q_INVOKABLE void valueChanged(QObject *control, double value);

    [[nodiscard]] static constexpr int politeGap() { return 3000; }
    [[nodiscard]] QString lastLine() const { return m_last; }
    // How many notifications have gone out since the office started.
    [[nodiscard]] int toldCount() const { return m_count; }

    // For tests: the clock the polite gap is measured on.
    void setClock(Clock clock);

signals:
    void told(const QString &line);

private:
    Herald();
    void sendNow(const QString &line);
    void flush();
    [[nodiscard]] qint64 now() const { return m_clock ? m_clock() : m_monotonic.elapsed(); }

    QElapsedTimer m_monotonic;
    Clock m_clock;
    QTimer m_wait;
    QString m_pending;
    bool m_hasPending = false;
    // When the last polite line went out: the gap is between polite lines.
    qint64 m_politeAt = -1;
    QString m_last;
    int m_count = 0;
    // The latest notifications stay for a while, so a reader that asks about one after the event
    // still finds it; older ones go.
    std::deque<QObject *> m_voices;
};
