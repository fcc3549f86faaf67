/*
 * Hands QML one shared object and builds its list of facts anew on each call, asking the court and
 * roll classes for their current values.
 */
#include "AboutTexts.h"

#include "court/WarrantOffice.h"
#include "roll/MortuaryRoll.h"

#include <QDir>
#include <QQmlEngine>
#include <QVariantMap>

AboutTexts *AboutTexts::create(QQmlEngine *, QJSEngine *)
{
    static AboutTexts *texts = [] {
        auto *instance = new AboutTexts;
        // Without this the QML engine would delete the object at its own end, leaving the static
        // pointer dangling for the next engine.
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }();
    return texts;
}

QString AboutTexts::licence()
{
    return QStringLiteral("Proprietary. All rights reserved by Cantorex.");
}

QVariantList AboutTexts::facts()
{
    // Labels are read as Latin-1, so other characters would come out garbled.
    const auto fact = [](const char *label, const QString &value) {
        return QVariantMap{{QStringLiteral("label"), QString::fromLatin1(label)}, {QStringLiteral("value"), value}};
    };
    return {fact("VERSION", QStringLiteral(AXWRIGHT_VERSION)), fact("LICENCE", licence()),
            fact("THE COURT", WarrantOffice::courtBaseURL().toString()),
            fact("THE ROLLS", QDir::toNativeSeparators(MortuaryRoll::folderURL()))};
}
