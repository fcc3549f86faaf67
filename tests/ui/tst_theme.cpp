// The office's type: one family for every text, with semibold, bold and heavy drawn as three
// different weights, at the sizes the screens give.

#include "support/WindowHarness.h"

#include "Theme.h"
#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "support/MemoryTokenStore.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

// Checks the choice of typeface in three steps: the rule on made-up lists of families, the family
// picked on the running machine, and the widths of real captions laid out in a window. The first
// step needs no particular font; the second accepts either outcome of the rule; the third is
// skipped where Inter is missing, since another family need not have three separate weights.
class ThemeTest : public QObject
{
    Q_OBJECT

    TestHome m_home;

private Q_SLOTS:
    void chooseFamily_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("chosen");
        QTest::addRow("Inter installed") << QStringList{"DejaVu Sans", "Inter", "Inter Display"} << "DejaVu Sans" << "Inter";
        // The name has to match whole: "Inter Display" is a family of its own and does not count
        // as Inter, so the desktop's family is taken.
        QTest::addRow("only its display cut") << QStringList{"DejaVu Sans", "Inter Display"} << "DejaVu Sans" << "DejaVu Sans";
        QTest::addRow("missing") << QStringList{"DejaVu Sans", "Noto Sans"} << "Noto Sans" << "Noto Sans";
        // The desktop's family is returned even though the list does not contain it, so the result
        // is a usable name on an empty list too.
        QTest::addRow("nothing installed") << QStringList{} << "Sans Serif" << "Sans Serif";
    }

    void chooseFamily()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, desktop);
        QFETCH(QString, chosen);
        QCOMPARE(Theme::chooseFamily(installed, desktop), chosen);
    }

    // The family the window draws in is the one the Theme names, and it is really there.
    void theFamilyIsInstalledOrTheDesktops()
    {
        const QString family = Theme::fontFamily();
        if (QFontDatabase::families().contains(QStringLiteral("Inter")))
            QCOMPARE(family, QStringLiteral("Inter"));
        else
            QCOMPARE(family, QGuiApplication::font().family());
        // QFontInfo reports the family really used. For a name that is not installed Qt
        // substitutes another, and the two would differ.
        QCOMPARE(QFontInfo(QFont(family)).family(), family);
    }

    // The same words in semibold, bold and heavy come out three widths, widening with the weight,
    // at the size asked for.
    void weightsAreDrawnApart()
    {
        if (!QFontDatabase::families().contains(QStringLiteral("Inter")))
            QSKIP("Inter is not installed (scripts/setup installs fonts-inter)");
        ExecutionEngine engine;
        MemoryTokenStore store;
        WarrantOffice office(&store);
        UpdateCheck updates;
        // Declared last and so destroyed first, while the engine, office and update check it
        // points to still exist.
        WindowHarness h(&engine, &office, &updates);
        QVERIFY(h.loadSource(QStringLiteral("import QtQuick\nimport Axwright\nColumn {\n"
                                            "  Caption { objectName: \"semibold\"; size: 13; weight: Font.DemiBold; text: \"THE SENTENCE IS BEING CARRIED OUT\" }\n"
                                            "  Caption { objectName: \"bold\"; size: 13; weight: Font.Bold; text: \"THE SENTENCE IS BEING CARRIED OUT\" }\n"
                                            "  Caption { objectName: \"heavy\"; size: 13; weight: Font.ExtraBold; text: \"THE SENTENCE IS BEING CARRIED OUT\" }\n"
                                            "}\n"),
                             QStringLiteral("Weights")));
        // Starting at zero makes the first caption prove that it has a width at all.
        qreal previous = 0;
        for (const char *name : {"semibold", "bold", "heavy"}) {
            auto *caption = h.find(QString::fromLatin1(name));
            QVERIFY(caption);
            const QFont font = caption->property("font").value<QFont>();
            QCOMPARE(font.family(), QStringLiteral("Inter"));
            QCOMPARE(font.pixelSize(), 13);
            // The font property above is what was asked for; this is what was found for it.
            QCOMPARE(QFontInfo(font).family(), QStringLiteral("Inter"));
            // The natural width of the unwrapped text. If two weights were drawn with the same
            // face, their widths would be equal and the strict comparison below would fail.
            const qreal width = caption->implicitWidth();
            QVERIFY2(width > previous, qPrintable(QStringLiteral("%1: %2 after %3").arg(QLatin1String(name)).arg(width).arg(previous)));
            previous = width;
        }
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    ThemeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_theme.moc"
