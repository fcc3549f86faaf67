#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <algorithm>

// Everything the process logs while one is alive, every level of the office's own categories
// included, still passed on to the handler before it (Qt Test's, which prints it). Main thread only;
// one at a time.
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString category;
        QString message;
    };

    LogCapture()
    {
        current() = this;
        QLoggingCategory::setFilterRules(QStringLiteral("axwright.*=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

    // Whether any entry, of any level and category, holds text.
    [[nodiscard]] bool mentions(const QString &text) const
    {
        return std::any_of(m_entries.cbegin(), m_entries.cend(),
                           [&](const Entry &entry) { return entry.message.contains(text); });
    }
    // Whether a message of exactly this level in category holds text.
    [[nodiscard]] bool has(QtMsgType type, const QString &category, const QString &text) const
    {
        return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry &entry) {
            return entry.type == type && entry.category == category && entry.message.contains(text);
        });
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (auto *capture = current()) {
            capture->m_entries.append(Entry{type, QString::fromUtf8(context.category), message});
            if (capture->m_previous)
                capture->m_previous(type, context, message);
        }
    }

    QtMessageHandler m_previous = nullptr;
    QList<Entry> m_entries;
};
