/*
 * Puts lines of text in front of assistive technology by wrapping each in a short-lived accessible
 * object and raising a show event for it. Immediate lines go straight to sendNow; polite ones pass
 * through a single pending slot and a one-shot timer whose timeout runs flush, which also ends in
 * sendNow. The factory installed in the constructor turns a Voice into its accessible interface
 * when Qt asks for one.
 */
#include "Herald.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// One line told: a notification that belongs to the window it was told in.
class Voice final : public QObject
{
public:
    Voice(QString line, QWindow *window) : m_line(std::move(line)), m_window(window) {}
    [[nodiscard]] QString line() const { return m_line; }
    [[nodiscard]] QWindow *window() const { return m_window; }

private:
    QString m_line;
    // Guarded, because the window may close while the voice is still kept.
    QPointer<QWindow> m_window;
};

class VoiceInterface final : public QAccessibleInterface
{
public:
    explicit VoiceInterface(Voice *voice) : m_voice(voice) {}

    // Goes false once the Voice is deleted, so a reader still holding this interface finds it dead
    // instead of reaching freed memory.
    [[nodiscard]] bool isValid() const override { return !m_voice.isNull(); }
    [[nodiscard]] QObject *object() const override { return m_voice; }
    [[nodiscard]] QWindow *window() const override { return m_voice ? m_voice->window() : nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        auto *window = this->window();
        return window ? QAccessible::queryAccessibleInterface(window) : QAccessible::queryAccessibleInterface(qApp);
    }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name && m_voice ? m_voice->line() : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override { return {}; }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Notification; }
    [[nodiscard]] QAccessible::State state() const override { return {}; }

private:
    QPointer<Voice> m_voice;
};

// Voice has no Q_OBJECT, so its class name says nothing of it and only dynamic_cast can pick it
// out. Null for other objects leaves them to other factories.
QAccessibleInterface *voiceFactory(const QString &, QObject *object)
{
    auto *voice = dynamic_cast<Voice *>(object);
    return voice ? new VoiceInterface(voice) : nullptr;
}

constexpr std::size_t keptVoices = 8;

} // namespace

Herald::Herald()
{
    m_monotonic.start();
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &Herald::flush);
    QAccessible::installFactory(&voiceFactory);
}

Herald &Herald::shared()
{
    static auto *herald = new Herald;
    return *herald;
}

Herald *Herald::create(QQmlEngine *, QJSEngine *)
{
    auto *herald = &shared();
    // One instance serves C++ and QML alike, so a QML engine must not delete it when it goes.
    QQmlEngine::setObjectOwnership(herald, QQmlEngine::CppOwnership);
    return herald;
}

void Herald::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void Herald::announce(const QString &line)
{
    if (line.trimmed().isEmpty())
        return;
    sendNow(line);
}

void Herald::tell(const QString &line)
{
    if (line.trimmed().isEmpty())
        return;
    // With no polite line on record the gap counts as already over. Example: a line at 0 goes at
    // once, one at 1000 waits 2000, one at 2500 replaces it, and that one goes out at 3000.
    const qint64 since = m_politeAt < 0 ? politeGap() : now() - m_politeAt;
    if (since >= politeGap() && !m_hasPending) {
        m_politeAt = now();
        sendNow(line);
        return;
    }
    m_pending = line;
    m_hasPending = true;
    if (!m_wait.isActive())
        m_wait.start(int(std::clamp<qint64>(politeGap() - since, 0, politeGap())));
}

void Herald::hush()
{
    m_wait.stop();
    m_hasPending = false;
    m_pending.clear();
    // What is told next speaks of something new: it does not wait out the gap of what was hushed.
    m_politeAt = -1;
}

void Herald::valueChanged(QObject *control, double value)
{
    if (!control || !QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent changed(control, value);
    QAccessible::updateAccessibility(&changed);
}

void Herald::flush()
{
    if (!m_hasPending)
        return;
    // The slot is emptied and the time taken before sending, so a tell() made from a told()
    // handler queues as a new line.
    m_hasPending = false;
    m_politeAt = now();
    sendNow(std::exchange(m_pending, QString()));
}

void Herald::sendNow(const QString &line)
{
    m_last = line;
    ++m_count;
    QWindow *window = QGuiApplication::focusWindow();
    if (!window && !QGuiApplication::topLevelWindows().isEmpty())
        window = QGuiApplication::topLevelWindows().constFirst();
    // Without a reader no voice is made, but lastLine, the count and told() still follow the line.
    if (QAccessible::isActive()) {
        auto *voice = new Voice(line, window);
        voice->setParent(this);
        m_voices.push_back(voice);
        QAccessibleEvent shown(voice, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
        // The ninth voice pushes out the oldest.
        while (m_voices.size() > keptVoices) {
            delete m_voices.front();
            m_voices.pop_front();
        }
    }
    emit told(line);
}
