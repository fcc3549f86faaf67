#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// The cases of the phase, which the screens switch on by name. They live in a namespace of their
// own because Qt 6.4's QML tools cannot resolve an enum's names through a value type such as Phase.
namespace Stage {
Q_NAMESPACE
enum class Kind { Credentials, Loading, NoBlock, EmptyBlock, Roster, Executing, ConsentWithheld, ReadFailed, Aftermath };
Q_ENUM_NS(Kind)
} // namespace Stage

// The stage the engine is in; it decides which screen the window shows.
class Phase
{
public:
    using Kind = Stage::Kind;

    Phase() = default;
    static Phase credentials() { return Phase(Kind::Credentials); }
    static Phase loading() { return Phase(Kind::Loading); }
    static Phase noBlock() { return Phase(Kind::NoBlock); }
    static Phase emptyBlock() { return Phase(Kind::EmptyBlock); }
    static Phase roster() { return Phase(Kind::Roster); }
    static Phase executing() { return Phase(Kind::Executing); }
    static Phase consentWithheld(bool interrupted) { return Phase(Kind::ConsentWithheld, interrupted); }
    static Phase readFailed(const QString &message) { return Phase(Kind::ReadFailed, false, message); }
    static Phase aftermath(bool halted) { return Phase(Kind::Aftermath, halted); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The payload of consentWithheld(interrupted:) and aftermath(halted:); false for the others.
    [[nodiscard]] bool interrupted() const { return m_kind == Kind::ConsentWithheld && m_flag; }
    [[nodiscard]] bool halted() const { return m_kind == Kind::Aftermath && m_flag; }
    // The payload of readFailed; empty for the others.
    [[nodiscard]] QString message() const { return m_message; }

    // The case's name as the screens know it: "credentials", "consentWithheld", "aftermath", …
    [[nodiscard]] QString name() const
    {
        switch (m_kind) {
        case Kind::Credentials: return QStringLiteral("credentials");
        case Kind::Loading: return QStringLiteral("loading");
        case Kind::NoBlock: return QStringLiteral("noBlock");
        case Kind::EmptyBlock: return QStringLiteral("emptyBlock");
        case Kind::Roster: return QStringLiteral("roster");
        case Kind::Executing: return QStringLiteral("executing");
        case Kind::ConsentWithheld: return QStringLiteral("consentWithheld");
        case Kind::ReadFailed: return QStringLiteral("readFailed");
        case Kind::Aftermath: return QStringLiteral("aftermath");
        }
        return {};
    }

    bool operator==(const Phase &other) const
    {
        return m_kind == other.m_kind && m_flag == other.m_flag && m_message == other.m_message;
    }

private:
    explicit Phase(Kind kind, bool flag = false, QString message = {})
        : m_kind(kind), m_flag(flag), m_message(std::move(message)) {}
    Kind m_kind = Kind::Credentials;
    bool m_flag = false;
    QString m_message;
};
Q_DECLARE_METATYPE(Phase)
