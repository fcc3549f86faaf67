#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

// The screens' demonstration flag and the launch arguments that choose the demonstration and capture modes.
// The core never reads it: the demonstration is a library, a court and a roll writer of its own.
namespace AxwrightDemo {

// The value after the first whole-argument occurrence of name; none when missing or last.
inline std::optional<QString> argumentValue(const QStringList &arguments, const QString &name)
{
    const auto at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

inline QStringList launchArguments()
{
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

// The process was launched with "-AxwrightDemo".
inline bool launchedForCapture()
{
    static const bool launched = launchArguments().contains(QStringLiteral("-AxwrightDemo"));
    return launched;
}

// The scenes the capture prepares, in the order of the ceremony.
inline QStringList sceneNames()
{
    return {QStringLiteral("frontispiece"), QStringLiteral("roster"), QStringLiteral("executing"),
            QStringLiteral("aftermath")};
}

// The scene the seed prepares in capture mode; "roster" unless named.
inline QString shotScene()
{
    return argumentValue(launchArguments(), QStringLiteral("-AxwrightShotScene")).value_or(QStringLiteral("roster"));
}

// The image the capture writes; none without "-AxwrightShot" or when it is the last argument.
inline std::optional<QString> shotPath()
{
    return argumentValue(launchArguments(), QStringLiteral("-AxwrightShot"));
}

namespace detail {
inline bool &activeFlag()
{
    static bool active = launchedForCapture();
    return active;
}
} // namespace detail

[[nodiscard]] inline bool isActive() { return detail::activeFlag(); }
inline void setActive(bool active) { detail::activeFlag() = active; }

} // namespace AxwrightDemo
