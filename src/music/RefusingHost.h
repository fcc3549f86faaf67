#pragma once

#include "music/MusicScripting.h"
#include "music/ScriptHost.h"

// A host for a setting that names no library: it compiles the office's script, then answers
// every call with one error, so the office says what is wrong with the setting instead of
// guessing at a library.
class RefusingHost : public ScriptHost
{
public:
    static constexpr int generalError = -2700; // errOSAGeneralError

    explicit RefusingHost(QString message) : m_message(std::move(message)) {}

    [[nodiscard]] std::optional<ScriptErrorInfo> compile(const QString &source) override
    {
        if (source != MusicScripting::scriptSource())
            return ScriptErrorInfo::of(-2741, QStringLiteral("Only the Axwright’s own script compiles here."));
        return std::nullopt;
    }
    [[nodiscard]] Expected<Descriptor, ScriptErrorInfo> execute(const AppleEvent &) override
    {
        return ScriptErrorInfo::of(generalError, m_message);
    }

private:
    QString m_message;
};
