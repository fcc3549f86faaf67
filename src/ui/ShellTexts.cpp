/*
 * Supplies QML with wording that varies with the office's state: the duty line is fetched from
 * MusicVoice's office on each call, the others are put together here from fixed text and the
 * arguments.
 */
#include "ShellTexts.h"

#include "music/MusicVoice.h"

#include <QQmlEngine>

ShellTexts *ShellTexts::create(QQmlEngine *, QJSEngine *)
{
    static ShellTexts *texts = [] {
        auto *instance = new ShellTexts;
        // An object returned from a QML singleton's create() otherwise belongs to the engine,
        // which would delete it on teardown and leave the static pointer dangling for the next
        // call.
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }();
    return texts;
}

QString ShellTexts::dutyLine(bool hasToken)
{
    return MusicVoice::office().dutyLine(hasToken);
}

QString ShellTexts::bannerLabel(const QString &version)
{
    return QStringLiteral("A NEW AXWRIGHT HOLDS OFFICE \u00B7 FETCH ") + version;
}

QString ShellTexts::failedReadSentence(const QString &message)
{
    return QStringLiteral("The Block could not be read whole. ") + message;
}

QString ShellTexts::consentExplanation(bool interrupted)
{
    if (interrupted)
        return QStringLiteral("Music ceased to answer mid-warrant. The warrant is void. Restore the Axwright's "
                              "authority in System Settings, and a new warrant may be drawn.");
    return QStringLiteral("macOS bars the Axwright from Music. Open System Settings \u00B7 Privacy & Security \u00B7 "
                          "Automation and grant The Axwright authority over Music.");
}
