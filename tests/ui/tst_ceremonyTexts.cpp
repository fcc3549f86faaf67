/*
 * Pins the wording of CeremonyTexts character by character, along with its check of a typed
 * signature. Qt Test runs the private slots; one with a matching _data slot gets its table filled
 * first and then runs once per row, reading the columns by name with QFETCH. Expected texts are
 * spelt out in the rows rather than built from the functions under test, so a change of wording
 * must be made here too. The slots share no state and can run alone or in any order.
 */
#include "CeremonyTexts.h"

#include <QTest>

// The phrase that signs the writ, the judgement of a signature, and the counted texts of the
// ceremony sheet and the aftermath.
class CeremonyTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void requiredPhrase_data();
    void requiredPhrase();
    void signatureValid_data();
    void signatureValid();
    void countSentence_data();
    void countSentence();
    void tallyLine_data();
    void tallyLine();
    void verdictsAndProse();
};

void CeremonyTextsTest::requiredPhrase_data()
{
    // Name and type must match the QFETCH in the test slot; a mismatch shows up only at run time.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("instruction");
    QTest::addRow("one") << 1 << "CONDEMN 1" << "SIGN THE WRIT · TYPE CONDEMN 1";
    QTest::addRow("twelve") << 12 << "CONDEMN 12" << "SIGN THE WRIT · TYPE CONDEMN 12";
    // A count formatted with group separators, such as 12,345, would fail here and in the
    // instruction.
    QTest::addRow("no grouping") << 12345 << "CONDEMN 12345" << "SIGN THE WRIT · TYPE CONDEMN 12345";
}

void CeremonyTextsTest::requiredPhrase()
{
    QFETCH(int, count);
    QFETCH(QString, phrase);
    QFETCH(QString, instruction);
    QCOMPARE(CeremonyTexts::requiredPhrase(count), phrase);
    QCOMPARE(CeremonyTexts::signInstruction(count), instruction);
    // The phrase asked for must itself be accepted for the same count, so the two functions cannot
    // drift apart.
    QVERIFY(CeremonyTexts::signatureValid(phrase, count));
}

void CeremonyTextsTest::signatureValid_data()
{
    QTest::addColumn<QString>("signature");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("valid");

    QTest::addRow("exact") << "CONDEMN 3" << 3 << true;
    QTest::addRow("lower case") << "condemn 3" << 3 << true;
    QTest::addRow("mixed case") << "CoNdEmN 3" << 3 << true;
    QTest::addRow("leading and trailing spaces") << "   CONDEMN 3  " << 3 << true;
    QTest::addRow("leading and trailing tabs") << "\t\tcondemn 3\t" << 3 << true;
    // Outer blanks may be Unicode spaces as well as ASCII ones.
    QTest::addRow("no-break space around") << QStringLiteral("\u00A0CONDEMN 3\u00A0") << 3 << true;
    QTest::addRow("ideographic space around") << QStringLiteral("\u3000CONDEMN 3\u3000") << 3 << true;
    QTest::addRow("thin and em spaces around") << QStringLiteral("\u2009\u2003CONDEMN 3\u202F") << 3 << true;
    QTest::addRow("two digits") << "condemn 12" << 12 << true;

    QTest::addRow("empty") << "" << 3 << false;
    // A count of 0 must not let a blank signature through.
    QTest::addRow("only blanks") << " \t " << 0 << false;
    QTest::addRow("the word alone") << "CONDEMN" << 3 << false;
    QTest::addRow("the word and its space") << "CONDEMN " << 3 << false;
    // Inside the phrase exactly one plain space counts. QString::simplified() would turn this row
    // into "CONDEMN 3" and wrongly accept it.
    QTest::addRow("two inner spaces") << "CONDEMN  3" << 3 << false;
    QTest::addRow("inner tab") << "CONDEMN\t3" << 3 << false;
    QTest::addRow("inner no-break space") << QStringLiteral("CONDEMN\u00A03") << 3 << false;
    QTest::addRow("no inner space") << "CONDEMN3" << 3 << false;
    // The number is matched as text: parsed as integers, 03 and +3 would both equal 3.
    QTest::addRow("leading zero") << "CONDEMN 03" << 3 << false;
    QTest::addRow("plus sign") << "CONDEMN +3" << 3 << false;
    // Line breaks are not forgiven as outer blanks, so QString::trimmed() would be too lenient: it
    // strips \n, \r and U+2028 as well.
    QTest::addRow("trailing line break") << "CONDEMN 3\n" << 3 << false;
    QTest::addRow("leading line break") << "\nCONDEMN 3" << 3 << false;
    QTest::addRow("trailing carriage return") << "CONDEMN 3\r" << 3 << false;
    QTest::addRow("trailing line separator") << QStringLiteral("CONDEMN 3\u2028") << 3 << false;
    QTest::addRow("wrong count") << "CONDEMN 4" << 3 << false;
    // "CONDEMN 12" begins with "CONDEMN 1", so a prefix comparison would pass this row; the next
    // one tries the reverse.
    QTest::addRow("count for twelve, one marked") << "CONDEMN 12" << 1 << false;
    QTest::addRow("prefix of the count") << "CONDEMN 1" << 12 << false;
    QTest::addRow("trailing full stop") << "CONDEMN 3." << 3 << false;
    QTest::addRow("word spelt out") << "CONDEMN THREE" << 3 << false;
    // U+FF13 is a decimal digit to Unicode-aware functions, but it is not the ASCII 3 of the
    // phrase.
    QTest::addRow("fullwidth digit") << QStringLiteral("CONDEMN \uFF13") << 3 << false;
}

void CeremonyTextsTest::signatureValid()
{
    QFETCH(QString, signature);
    QFETCH(int, count);
    QFETCH(bool, valid);
    QCOMPARE(CeremonyTexts::signatureValid(signature, count), valid);
}

void CeremonyTextsTest::countSentence_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("opening");
    const QString rest = QStringLiteral(" condemned. The strike is permanent, on every device. The Mortuary Roll keeps the names.");
    QTest::addRow("one") << 1 << "1 subject stands" + rest;
    QTest::addRow("two") << 2 << "2 subjects stand" + rest;
    QTest::addRow("twelve") << 12 << "12 subjects stand" + rest;
    // Only exactly 1 is singular: 0 takes the plural, and so does 21 although it ends in 1.
    QTest::addRow("none") << 0 << "0 subjects stand" + rest;
    QTest::addRow("twenty-one") << 21 << "21 subjects stand" + rest;
}

void CeremonyTextsTest::countSentence()
{
    QFETCH(int, count);
    QFETCH(QString, opening);
    QCOMPARE(CeremonyTexts::countSentence(count), opening);
}

void CeremonyTextsTest::tallyLine_data()
{
    QTest::addColumn<int>("struck");
    QTest::addColumn<int>("stayed");
    QTest::addColumn<int>("reprieved");
    QTest::addColumn<int>("unheard");
    QTest::addColumn<QString>("line");
    // An unheard count of 0 drops its whole part, separator included, while the other three are
    // printed even at 0.
    QTest::addRow("none unheard") << 3 << 1 << 2 << 0 << "3 STRUCK · 1 STAYED · 2 REPRIEVED";
    QTest::addRow("one unheard") << 3 << 1 << 2 << 1 << "3 STRUCK · 1 STAYED · 2 REPRIEVED · 1 UNHEARD";
    // Four different values expose swapped arguments, which the compiler cannot catch because all
    // are int.
    QTest::addRow("four unheard") << 3 << 1 << 2 << 4 << "3 STRUCK · 1 STAYED · 2 REPRIEVED · 4 UNHEARD";
    QTest::addRow("all zero") << 0 << 0 << 0 << 0 << "0 STRUCK · 0 STAYED · 0 REPRIEVED";
    QTest::addRow("no grouping") << 1500 << 0 << 0 << 0 << "1500 STRUCK · 0 STAYED · 0 REPRIEVED";
}

void CeremonyTextsTest::tallyLine()
{
    QFETCH(int, struck);
    QFETCH(int, stayed);
    QFETCH(int, reprieved);
    QFETCH(int, unheard);
    QFETCH(QString, line);
    QCOMPARE(CeremonyTexts::tallyLine(struck, stayed, reprieved, unheard), line);
}

void CeremonyTextsTest::verdictsAndProse()
{
    QCOMPARE(CeremonyTexts::stampWord(true), QStringLiteral("HALTED"));
    QCOMPARE(CeremonyTexts::stampWord(false), QStringLiteral("CARRIED OUT"));
    QCOMPARE(CeremonyTexts::verdict(true), QStringLiteral("THE AXE RESTS"));
    QCOMPARE(CeremonyTexts::verdict(false), QStringLiteral("IT IS DONE"));
    QCOMPARE(CeremonyTexts::aftermathProse(false),
             QStringLiteral("The library is lighter. Music will carry the decree to every device shortly. "
                            "The names of the struck endure only in the Roll."));
    // True must give the prose that denies any change; with the flag reversed, a demonstration
    // would report names as struck.
    QCOMPARE(CeremonyTexts::aftermathProse(true),
             QStringLiteral("A demonstration only. Every subject here was invented, and the library on this Mac "
                            "stands exactly as it stood."));
}

// Runs on a QCoreApplication, so these text checks need no display.
QTEST_GUILESS_MAIN(CeremonyTextsTest)
#include "tst_ceremonyTexts.moc"
