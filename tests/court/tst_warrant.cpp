/*
 * Checks how warrants, envelopes and oath answers are decoded from JSON, and how Warrant::key()
 * folds a name and an artist into one text for comparing. The table tests come in pairs: a _data
 * slot fills the rows, and the slot of the same name runs once for each. Key tests start from
 * fixed expected texts and go on to general properties: equal keys for different spellings,
 * Unicode's own white space list, random texts, and a second folding that changes nothing. For the
 * random texts, referenceFold() works out the expected result through ICU without calling Warrant.
 */
#include "court/Warrant.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// The key's folding done the slow, obvious way: ICU's lower-case mapping, every extended grapheme
// cluster walked by ICU's own iterator, and NFC at the end.
QString referenceFold(const QString &text)
{
    // Only borrows the characters of text: false says that no terminating NUL is promised, and the
    // length is given instead.
    icu::UnicodeString lowered(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    lowered = icu::UnicodeString(lowered).toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The iterator refers to this string and does not own it, so lowered must stay unchanged until
    // the walk is over.
    clusters->setText(lowered);
    // The last piece is the one being built, and there has to be one from the start. For " a  b "
    // the first blank adds nothing, "a" fills the piece, the next blank opens a new one, the
    // second blank finds it empty, "b" fills it and the final blank opens one more.
    QStringList pieces{QString()};
    int32_t from = clusters->first();
    for (int32_t to = clusters->next(); to != icu::BreakIterator::DONE; from = to, to = clusters->next()) {
        // The first code point decides for the whole cluster. In blank + U+0301 that is the blank,
        // so the mark is dropped with it; in U+0600 + blank it is the U+0600, so the blank stays.
        // char32At() joins surrogate pairs.
        if (u_isUWhiteSpace(lowered.char32At(from))) {
            // Opens a piece only after one with content, so leading and repeated white space
            // leaves no empty pieces to join.
            if (!pieces.last().isEmpty())
                pieces << QString();
            continue;
        }
        pieces.last() += QStringView(lowered.getBuffer() + from, to - from);
    }
    // White space at the end, or a text with nothing else in it, leaves an empty last piece.
    // Joined, it would put a blank at the end of "a b".
    if (pieces.last().isEmpty())
        pieces.removeLast();
    // Needs a name of its own: source borrows its characters, so flat has to live until
    // normalize() has run.
    const QString flat = pieces.join(u' ');
    const icu::UnicodeString source(false, reinterpret_cast<const UChar *>(flat.utf16()), int32_t(flat.size()));
    const icu::UnicodeString normal = icu::Normalizer2::getNFCInstance(status)->normalize(source, status);
    // Copies the characters, as the buffer of normal is gone once the function returns.
    return QString(reinterpret_cast<const QChar *>(normal.getBuffer()), normal.length());
}

} // namespace

// The court's documents and the matching key between a warrant subject and a track.
class TestWarrant : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void envelopeFailsWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A subject that decodes, so that in the rows built with it only the second subject can be
        // the cause of failure.
        const QByteArray subject = R"({"catalogID":"1","name":"A","artist":"B"})";
        QTest::addRow("not JSON") << QByteArray("warrant: none");
        QTest::addRow("empty input") << QByteArray();
        // 1e400 is well-formed JSON but beyond the largest double, about 1.8e308.
        QTest::addRow("number out of range") << QByteArray(R"({"warrant":{"issuedAt":1e400,"servedAt":0,"subjects":[]}})");
        QTest::addRow("trailing garbage") << QByteArray(R"({"warrant":null} x)");
        // The array holds a good envelope, so what has to be refused is the outer type alone.
        QTest::addRow("top level array") << QByteArray(R"([{"warrant":null}])");
        QTest::addRow("top level string") << QByteArray(R"("warrant")");
        QTest::addRow("warrant is a string") << QByteArray(R"({"warrant":"none"})");
        QTest::addRow("warrant is an array") << QByteArray(R"({"warrant":[]})");
        // This row and the next two leave out one required key each and keep the other two valid.
        QTest::addRow("servedAt missing") << QByteArray(R"({"warrant":{"issuedAt":1,"subjects":[]}})");
        QTest::addRow("issuedAt missing") << QByteArray(R"({"warrant":{"servedAt":0,"subjects":[]}})");
        QTest::addRow("subjects missing") << QByteArray(R"({"warrant":{"issuedAt":1,"servedAt":0}})");
        QTest::addRow("issuedAt null") << QByteArray(R"({"warrant":{"issuedAt":null,"servedAt":0,"subjects":[]}})");
        QTest::addRow("issuedAt as text") << QByteArray(R"({"warrant":{"issuedAt":"1","servedAt":0,"subjects":[]}})");
        QTest::addRow("servedAt as boolean")
            << QByteArray(R"({"warrant":{"issuedAt":1,"servedAt":false,"subjects":[]}})");
        QTest::addRow("subjects null") << QByteArray(R"({"warrant":{"issuedAt":1,"servedAt":0,"subjects":null}})");
        QTest::addRow("subjects an object") << QByteArray(R"({"warrant":{"issuedAt":1,"servedAt":0,"subjects":{}}})");
        // One bad subject among good ones spoils the whole document.
        QTest::addRow("catalogID as number") << QByteArray(R"({"warrant":{"issuedAt":1,"servedAt":0,"subjects":[)"
                                                           + subject + R"(,{"catalogID":7,"name":"A","artist":"B"}]}})");
        QTest::addRow("name null") << QByteArray(R"({"warrant":{"issuedAt":1,"servedAt":0,"subjects":[)" + subject
                                                 + R"(,{"catalogID":"2","name":null,"artist":"B"}]}})");
        QTest::addRow("artist missing") << QByteArray(R"({"warrant":{"issuedAt":1,"servedAt":0,"subjects":[)"
                                                      + subject + R"(,{"catalogID":"2","name":"A"}]}})");
        QTest::addRow("subject is a string")
            << QByteArray(R"({"warrant":{"issuedAt":1,"servedAt":0,"subjects":["A"]}})");
        // "IssuedAt" is just an unknown key, so the required issuedAt counts as missing.
        QTest::addRow("keys are case-sensitive")
            << QByteArray(R"({"warrant":{"IssuedAt":1,"servedAt":0,"subjects":[]}})");
    }
    void envelopeFailsWhole()
    {
        QFETCH(QByteArray, json);
        // One bad value gives no envelope at all, never one with the readable parts filled in.
        QVERIFY(!WarrantEnvelope::decode(json));
    }

    void envelopeDecodes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("hasWarrant");
        QTest::addColumn<double>("issuedAt");
        QTest::addColumn<double>("servedAt");
        QTest::addColumn<QStringList>("names");
        // Null, missing and only unknown keys all mean an envelope without a warrant, which is a
        // valid answer and not a failure. The remaining columns are fillers here.
        QTest::addRow("warrant null") << QByteArray(R"({"warrant":null})") << false << 0.0 << 0.0 << QStringList();
        QTest::addRow("warrant missing") << QByteArray("{}") << false << 0.0 << 0.0 << QStringList();
        QTest::addRow("only other keys") << QByteArray(R"({"next":"soon"})") << false << 0.0 << 0.0 << QStringList();
        QTest::addRow("integer issuedAt")
            << QByteArray(R"({"warrant":{"issuedAt":1772875800000,"servedAt":0,"subjects":[]}})") << true
            << 1772875800000.0 << 0.0 << QStringList();
        QTest::addRow("fraction of zero")
            << QByteArray(R"({"warrant":{"issuedAt":1772875800000.0,"servedAt":0.0,"subjects":[]}})") << true
            << 1772875800000.0 << 0.0 << QStringList();
        QTest::addRow("fractional numbers")
            << QByteArray(R"({"warrant":{"issuedAt":1772875800000.5,"servedAt":1772875900123.25,"subjects":[]}})")
            << true << 1772875800000.5 << 1772875900123.25 << QStringList();
        // Numbers may use an exponent, 1.5e3 being 1500, and servedAt may be negative: decoding
        // checks the type and not the sense of the time.
        QTest::addRow("exponent") << QByteArray(R"({"warrant":{"issuedAt":1.5e3,"servedAt":-1,"subjects":[]}})")
                                  << true << 1500.0 << -1.0 << QStringList();
        // Unknown keys sit at all three levels: envelope, warrant and subject. The second subject
        // shows that empty strings are accepted; only missing or wrongly typed values are refused.
        QTest::addRow("extra keys everywhere")
            << QByteArray(R"({"v":2,"warrant":{"issuedAt":5,"servedAt":0,"court":"x","subjects":[)"
                          R"({"catalogID":"1","name":"First","artist":"A","album":"ignored","rank":1},)"
                          R"({"catalogID":"","name":"","artist":"","extra":null}]}})")
            << true << 5.0 << 0.0 << QStringList{"First", ""};
        // Sorting by name or by catalogID would turn Z, Y, X around. The keys also come in another
        // order than elsewhere, with subjects ahead of the times.
        QTest::addRow("order kept") << QByteArray(R"({"warrant":{"subjects":[)"
                                                  R"({"name":"Z","artist":"a","catalogID":"9"},)"
                                                  R"({"name":"Y","artist":"b","catalogID":"8"},)"
                                                  R"({"name":"X","artist":"c","catalogID":"7"}],)"
                                                  R"("servedAt":0,"issuedAt":1}})")
                                    << true << 1.0 << 0.0 << QStringList{"Z", "Y", "X"};
    }
    void envelopeDecodes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, hasWarrant);
        QFETCH(double, issuedAt);
        QFETCH(double, servedAt);
        QFETCH(QStringList, names);
        const auto envelope = WarrantEnvelope::decode(json);
        QVERIFY(envelope);
        QCOMPARE(envelope->warrant.has_value(), hasWarrant);
        // Rows without a warrant end here, because the lines below reach into the optional.
        if (!hasWarrant)
            return;
        QCOMPARE(envelope->warrant->issuedAt, issuedAt);
        QCOMPARE(envelope->warrant->servedAt, servedAt);
        QStringList decoded;
        for (const auto &subject : envelope->warrant->subjects)
            decoded << subject.name;
        QCOMPARE(decoded, names);
    }

    void warrantFieldsAndUnicode()
    {
        const auto warrant = Warrant::decode(QByteArrayLiteral(
            R"({"issuedAt":1772875800000,"servedAt":0,"subjects":[{"catalogID":"1440857781","name":"Caf\u00e9 \ud83c\udfb5","artist":"Дельфин"}]})"));
        QVERIFY(warrant);
        QCOMPARE(warrant->issuedAt, 1772875800000.0);
        QCOMPARE(warrant->subjects.size(), 1);
        QCOMPARE(warrant->subjects[0].catalogID, QStringLiteral("1440857781"));
        QCOMPARE(warrant->subjects[0].name, QStringLiteral("Café 🎵"));
        QCOMPARE(warrant->subjects[0].artist, QStringLiteral("Дельфин"));

        // A bare warrant object is not an envelope, and an envelope is not a warrant.
        QVERIFY(!Warrant::decode(R"({"warrant":{"issuedAt":1,"servedAt":0,"subjects":[]}})"));
        // servedAt is required in a bare warrant just as it is inside an envelope.
        QVERIFY(!Warrant::decode(R"({"issuedAt":1,"subjects":[]})"));
        QVERIFY(!Warrant::decode("[]"));
    }

    void oath_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("token");
        QTest::addRow("token") << QByteArray(R"({"token":"t0k3n"})") << true << "t0k3n";
        QTest::addRow("extra key ignored") << QByteArray(R"({"token":"abc","expires":12})") << true << "abc";
        // Decodes; rejecting an empty token is the office's business.
        QTest::addRow("empty token") << QByteArray(R"({"token":""})") << true << "";
        QTest::addRow("token missing") << QByteArray(R"({"tok":"abc"})") << false << "";
        QTest::addRow("token null") << QByteArray(R"({"token":null})") << false << "";
        // A number is not turned into the text "12345"; only a JSON string counts as a token.
        QTest::addRow("token number") << QByteArray(R"({"token":12345})") << false << "";
        QTest::addRow("token object") << QByteArray(R"({"token":{"v":"abc"}})") << false << "";
        QTest::addRow("not an object") << QByteArray(R"(["abc"])") << false << "";
        // The token itself is complete and only the closing brace is missing, yet the whole answer
        // is refused.
        QTest::addRow("cut short") << QByteArray(R"({"token":"abc")") << false << "";
        QTest::addRow("html") << QByteArray("<html>Bad gateway</html>") << false << "";
    }
    void oath()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(QString, token);
        const auto answer = OathAnswer::decode(json);
        QCOMPARE(answer.has_value(), decodes);
        // The token column counts only when something was decoded; in the failing rows it is a
        // filler.
        if (answer)
            QCOMPARE(answer->token, token);
    }

    // Each expected key is the folded name, the visible sign ␟ (U+241F) and the folded artist. The
    // sign is there even when both sides are empty.
    void key_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("key");
        QTest::addRow("double blanks") << "Hello  World" << "THE  Band" << QStringLiteral("hello world␟the band");
        // This row and the next hold the same words split at different places. Joined with a mere
        // blank, both would read "hello world tour" and two different tracks would match.
        QTest::addRow("separator splits") << "Hello" << "World Tour" << QStringLiteral("hello␟world tour");
        QTest::addRow("other split") << "Hello World" << "Tour" << QStringLiteral("hello world␟tour");
        QTest::addRow("empty and empty") << "" << "" << QStringLiteral("␟");
        QTest::addRow("white space only") << " \t\r\n\u00A0\u3000 " << "  " << QStringLiteral("␟");
        QTest::addRow("tabs and breaks") << "\tOne\t\tTwo\nThree\r\nFour " << "A\u2028B\u2029C"
                                         << QStringLiteral("one two three four␟a b c");
        QTest::addRow("no-break spaces") << QStringLiteral("Café\u00A0del\u202FMar") << QStringLiteral("Jos\u00E9\u00A0\u00A0G")
                                         << QStringLiteral("café del mar␟josé g");
        // U+001C and U+001F lack the White_Space property and stay in the key. ICU's u_isspace()
        // would count them as spaces; u_isUWhiteSpace(), used in referenceFold(), does not.
        QTest::addRow("file separators are not white space") << "a\u001Cb\u001Fc" << ""
                                                             << QStringLiteral("a\u001Cb\u001Fc␟");
        QTest::addRow("accents are kept") << "Cafe" << "Café" << QStringLiteral("cafe␟café");
        QTest::addRow("punctuation is kept") << "Don’t Stop" << "\"Q\"" << QStringLiteral("don’t stop␟\"q\"");
        // Lower-casing gives ß. Unicode case folding would give "ss" here, and so another key.
        QTest::addRow("capital sharp s") << QStringLiteral("STRAẞE") << "" << QStringLiteral("straße␟");
        // The full mapping gives i with a combining dot above, whatever the user's language.
        QTest::addRow("dotted capital I") << QStringLiteral("İSTANBUL") << "" << QStringLiteral("i\u0307stanbul␟");
        // A sigma that ends a word becomes U+03C2 and the others U+03C3. The artist is a lone Σ
        // with no letter before it, so it is not final and becomes U+03C3.
        QTest::addRow("final sigma") << QStringLiteral("ΟΔΟΣ ΣΑΣ") << QStringLiteral("Σ")
                                     << QStringLiteral("\u03BF\u03B4\u03BF\u03C2 \u03C3\u03B1\u03C2␟\u03C3");
        QTest::addRow("cyrillic") << QStringLiteral("ДЕЛЬФИН  Live") << QStringLiteral("КИНО")
                                  << QStringLiteral("дельфин live␟кино");
        QTest::addRow("decomposed becomes NFC") << QStringLiteral("Cafe\u0301") << QStringLiteral("A\u030Angstro\u0308m")
                                               << QStringLiteral("café␟ångström");
        // No composed letter exists for these marks, so NFC only sorts them by combining class:
        // the dot below (220) goes ahead of the dot above (230).
        QTest::addRow("marks reordered") << QStringLiteral("q\u0307\u0323") << "" << QStringLiteral("q\u0323\u0307␟");
        // The joiners inside the family are not white space, so it stays whole, while blank,
        // U+00A0 and blank shrink to a single blank.
        QTest::addRow("emoji clusters") << QStringLiteral("👨‍👩‍👧 \u00A0 🇫🇷") << QStringLiteral("🎵")
                                        << QStringLiteral("👨‍👩‍👧 🇫🇷␟🎵");
        // A mark on a blank belongs to the blank's cluster and goes with it.
        QTest::addRow("mark on a blank") << QStringLiteral("a \u0301b") << "" << QStringLiteral("a b␟");
        // A blank after a prepended mark is part of that character, not white space of its own.
        QTest::addRow("blank after prepend") << QStringLiteral("\u0600  x\u0600 ") << ""
                                             << QStringLiteral("\u0600  x\u0600 ␟");
        QTest::addRow("CJK ideographic space") << QStringLiteral("東京\u3000事変") << QStringLiteral("椎名林檎")
                                               << QStringLiteral("東京 事変␟椎名林檎");
    }
    void key()
    {
        QFETCH(QString, name);
        QFETCH(QString, artist);
        QFETCH(QString, key);
        QCOMPARE(Warrant::key(name, artist), key);
    }

    void keyMatchesAcrossForms_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addRow("precomposed and combining") << QStringLiteral("Beyoncé") << QStringLiteral("Beyonce\u0301");
        // Three jamo make one syllable: U+1112, U+1161 and U+11AB have the indexes 18, 0 and 4,
        // and 0xAC00 + (18 * 21 + 0) * 28 + 4 = 0xD55C, which is 한.
        QTest::addRow("hangul syllables and jamo") << QStringLiteral("한국") << QStringLiteral("\u1112\u1161\u11AB\u1100\u116E\u11A8");
        QTest::addRow("case and combining") << QStringLiteral("ÉCOLE") << QStringLiteral("e\u0301cole");
        QTest::addRow("en quad and en space") << QStringLiteral("a\u2000b") << QStringLiteral("a\u2002b");
        QTest::addRow("ascii and mixed path") << QStringLiteral("The Band") << QStringLiteral("THE\u00A0BAND");
    }
    void keyMatchesAcrossForms()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        // The text goes in as name and as artist, so both sides of the separator are put to the
        // test.
        QCOMPARE(Warrant::key(left, left), Warrant::key(right, right));
    }

    // Every code point the Unicode Character Database calls White_Space flattens like a blank.
    void everyWhiteSpaceFlattens()
    {
        // Without the list the test fails and does not skip, so a machine lacking the package
        // cannot pass unnoticed.
        QFile list(QStringLiteral("/usr/share/unicode/PropList.txt"));
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
            QFAIL("PropList.txt of the unicode-data package (scripts/packages.txt) is not installed");
        // Matches single entries such as "0020 ; White_Space" and ranges such as "0009..000D ;
        // White_Space"; the second group is set only for a range. Comment lines begin with # and
        // fall through.
        const QRegularExpression entry(QStringLiteral(R"(^([0-9A-F]{4,6})(?:\.\.([0-9A-F]{4,6}))?\s*;\s*White_Space\b)"));
        const QString blank = Warrant::key(QStringLiteral("a b"), QString());
        QList<char32_t> seen;
        while (!list.atEnd()) {
            const auto match = entry.match(QString::fromUtf8(list.readLine()));
            if (!match.hasMatch())
                continue;
            const char32_t first = match.captured(1).toUInt(nullptr, 16);
            // A single entry is treated as a range of one. 0009..000D gives five code points.
            const char32_t last = match.hasCaptured(2) ? match.captured(2).toUInt(nullptr, 16) : first;
            for (char32_t cp = first; cp <= last; ++cp) {
                seen << cp;
                const QString middle = QString::fromUcs4(&cp, 1);
                QVERIFY2(Warrant::key(u'a' + middle + u'b', QString()) == blank,
                         qPrintable(QStringLiteral("U+%1").arg(uint(cp), 4, 16, QChar(u'0'))));
                // White space in front, doubled behind and as the whole artist has to vanish,
                // leaving only the x and the separator.
                QCOMPARE(Warrant::key(middle + u'X' + middle + middle, middle), QStringLiteral("x␟"));
            }
        }
        // The database lists 25 of them; a parse that found none would prove nothing.
        QVERIFY2(seen.size() >= 25, qPrintable(QString::number(seen.size())));
        // The count alone does not show which code points were read. These three come from far
        // apart in the list: a control character, the ideographic space and the Ogham space mark.
        QVERIFY(seen.contains(U'\u0085') && seen.contains(U'\u3000') && seen.contains(U'\u1680'));
    }

    // Random texts built from the characters that make clusters interesting (prepended marks,
    // extending and spacing marks, joiners, CR LF, flags, Hangul jamo) around every kind of white
    // space must fold exactly as a walk over ICU's own clusters folds them.
    void keyAgreesWithClusterWalk()
    {
        // 11 of the 40 entries are white space, so most longer texts have gaps next to the
        // difficult characters. U+001C is in the pool as a control character that must not count
        // as one.
        const QList<char32_t> pool{U'a',     U'Z',     U' ',     U'\t',    U'\r',    U'\n',    U'\v',    0x1C,
                                   0x85,     0xA0,     0x1680,   0x2003,   0x2028,   0x3000,   0x0600,   0x0605,
                                   0x110BD,  0x0D4E,   0x0301,   0x0345,   0x200C,   0x200D,   0xFE0F,   0x0903,
                                   0x0E33,   0x1F1EB,  0x1F1F7,  0x1F468,  0x1F3FD,  0x1100,   0x1161,   0x11A8,
                                   0xAC00,   0x0130,   0x1E9E,   0x03A3,   0x00C5,   0x0041,   0x4E2D,   0x0416};
        // A fixed seed gives the same texts in every run, so a failing round can be met again
        // under its number.
        QRandomGenerator random(1772875800);
        for (int round = 0; round < 20000; ++round) {
            QList<char32_t> points;
            // bounded(10) gives 0 to 9, so the texts have 1 to 10 code points and are never empty.
            const int length = 1 + int(random.bounded(10));
            for (int i = 0; i < length; ++i)
                points << pool.at(int(random.bounded(qsizetype(pool.size()))));
            const QString text = QString::fromUcs4(points.constData(), points.size());
            // With an empty artist the key is the folded name and U+241F, so one call of
            // referenceFold() gives all there is to compare.
            const QString expected = referenceFold(text) + QChar(0x241F);
            // On failure the text is shown percent-encoded, because marks and joiners would be
            // invisible in a log: U+0301 appears as %CC%81.
            QVERIFY2(Warrant::key(text, QString()) == expected,
                     qPrintable(QStringLiteral("round %1: ").arg(round) + text.toUtf8().toPercentEncoding()));
        }
    }

    void keyIsFoldedOnce()
    {
        // Keys are stored and compared as given: folding a key again changes nothing.
        const QStringList names{QStringLiteral("İstanbul  ẞ"), QStringLiteral("Cafe\u0301"), QStringLiteral("ПЕСНЯ"),
                                QStringLiteral(" mixed ASCII "), QStringLiteral("👍🏽 yes")};
        for (const auto &name : names) {
            const QString key = Warrant::key(name, QString());
            // Cuts off the separator, a single UTF-16 unit. Left on, it would be folded as part of
            // the name and the new key would end in two of them.
            const QString part = key.chopped(1);
            QCOMPARE(Warrant::key(part, QString()), key);
            // The folded part must already be in NFC, or two keys that look alike could differ
            // when compared as they are.
            QCOMPARE(part, part.normalized(QString::NormalizationForm_C));
        }
    }
};

// No GUI is needed for decoding and folding, so a QCoreApplication is enough. The moc include has
// to follow the class, whose Q_OBJECT code it completes.
QTEST_GUILESS_MAIN(TestWarrant)
#include "tst_warrant.moc"
