#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The cases of a subject's fate. They stand outside CondemnedTrack::StrikeState because moc reaches
// no nested class, and the screens switch on them by name.
namespace Strike {
Q_NAMESPACE
enum class Kind { Pending, Struck, AlreadyGone, Failed };
Q_ENUM_NS(Kind)
} // namespace Strike

// One subject on the roster: a track read from The Block, or a subject the court's warrant
// names that this library does not hold (empty persistentID, absentKey set).
struct CondemnedTrack
{
    // The subject's fate in the current run of sentences.
    class StrikeState
    {
    public:
        using Kind = Strike::Kind;

        StrikeState() = default;
        static StrikeState pending() { return StrikeState(Kind::Pending, {}); }
        static StrikeState struck() { return StrikeState(Kind::Struck, {}); }
        static StrikeState alreadyGone() { return StrikeState(Kind::AlreadyGone, {}); }
        static StrikeState failed(const QString &why) { return StrikeState(Kind::Failed, why); }

        [[nodiscard]] Kind kind() const { return m_kind; }
        // The cause of a stayed sentence; empty for every other case.
        [[nodiscard]] QString text() const { return m_text; }
        [[nodiscard]] bool isStruckOrGone() const { return m_kind == Kind::Struck || m_kind == Kind::AlreadyGone; }

        bool operator==(const StrikeState &other) const
        {
            return m_kind == other.m_kind && (m_kind != Kind::Failed || m_text == other.m_text);
        }

    private:
        StrikeState(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
        Kind m_kind = Kind::Pending;
        QString m_text;
    };

    QString persistentID;
    QString name;
    QString artist;
    QString album;
    qint32 year = 0;
    QString time;
    QString absentKey;
    StrikeState strikeState;

    // The identity of a row on screen.
    [[nodiscard]] QString id() const { return persistentID.isEmpty() ? absentKey : persistentID; }
    [[nodiscard]] bool isAbsent() const { return persistentID.isEmpty(); }
};
