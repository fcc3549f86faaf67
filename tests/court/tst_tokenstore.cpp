/*
 * Drives TokenStore, and a WarrantOffice that uses one, through keeping, finding, moving and
 * removing the court token with real keychain calls, files and preferences. Stores made by store()
 * share one service name and key, so a second instance shows whether the first really put the
 * token away. Coroutines are run to their end with QCoro::waitFor; a token that a new office loads
 * by itself is awaited with QTRY_COMPARE. Checks that need a secret store skip where none answers,
 * the rest use the file alone. Home and service name are shared, so cleanup() clears up between
 * tests.
 */
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <qt6keychain/keychain.h>

#include <memory>
#include <sys/stat.h>

namespace {

const auto oldPreference = QStringLiteral("axwrightToken");

// Whether a secret store answers on this session bus, asked of the keychain directly.
bool secretStoreAnswers()
{
    // An unset or empty address already counts as no store, and no keychain job is started.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    auto *job = new QKeychain::WritePasswordJob(QStringLiteral("Axwright-test-probe"));
    job->setKey(QStringLiteral("probe"));
    job->setTextData(QStringLiteral("probe"));
    QEventLoop loop;
    // Connected before start(), so that the finish cannot go by unheard and leave the loop
    // running.
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    // Read before the loop runs again: a finished QKeychain job deletes itself through the event
    // loop unless told otherwise, which is also why nothing here deletes it.
    const bool answered = job->error() == QKeychain::NoError;
    // Takes the probe entry out again. How this ends is not looked at: the write alone decides the
    // answer.
    auto *remove = new QKeychain::DeletePasswordJob(QStringLiteral("Axwright-test-probe"));
    remove->setKey(QStringLiteral("probe"));
    QObject::connect(remove, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    remove->start();
    loop.exec();
    return answered;
}

// Gives the raw bytes of the preferences file, so a token shows up under whatever key it was
// written. sync() comes first because QSettings holds changes back for a while. A file that cannot
// be opened gives empty bytes, which a check for absence would pass.
QByteArray preferencesBytes()
{
    QSettings().sync();
    QFile file(TestHome::settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits without the file type: a regular file's 0100600 & 07777 gives 0600. A path
// that cannot be examined gives 0, which matches none of the modes expected here.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

// A macro and not a function, because QSKIP returns from the function it stands in and has to
// leave the test itself. It expands to a bare if, so an else written after it would belong to that
// inner if.
#define REQUIRE_SECRET_STORE()                                                                         \
    if (!secretStoreAnswers())                                                                         \
        QSKIP("No secret store answers on this session bus; scripts/test provides one (gnome-keyring).")

// The court token kept in the secret store, or in a private file where there is none.
class TestTokenStore : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // The process id keeps two test runs on the same session bus away from each other's entries.
    QString m_service = QStringLiteral("Axwright-test-%1").arg(QCoreApplication::applicationPid());

    // The result may be used as a temporary: in waitFor(store(...)->read()) the instance lives
    // until the whole expression is done, and so until the coroutine has finished.
    std::unique_ptr<TokenStore> store(TokenStore::Places places) const
    {
        return std::make_unique<TokenStore>(m_service, QStringLiteral("court-token"), places);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Something in the preferences, so that their file exists to be searched.
        QSettings().setValue(QStringLiteral("lastUpdateCheck"), 1.0);
    }

    // Runs after each test function and each data row, failed ones included. A token left behind
    // would be read where a later test expects none, and an old preference left behind would be
    // taken up by the next read.
    void cleanup()
    {
        QCoro::waitFor(store(TokenStore::Places::SecretStoreThenFile)->remove());
        QSettings().remove(oldPreference);
    }

    void theSecretStoreKeepsTheToken()
    {
        REQUIRE_SECRET_STORE();
        const auto token = QStringLiteral("tok-secret-5d1f");
        auto first = store(TokenStore::Places::SecretStoreThenFile);
        QVERIFY(QCoro::waitFor(first->write(token)));
        QCOMPARE(first->lastPlace(), TokenStore::Place::SecretStore);
        // A token in the secret store must not leave a clear-text copy in the file as well.
        QVERIFY(!QFile::exists(first->filePath()));

        auto second = store(TokenStore::Places::SecretStoreThenFile);
        QCOMPARE(QCoro::waitFor(second->read()), token);
        QCOMPARE(second->lastPlace(), TokenStore::Place::SecretStore);
        WarrantOffice office(second.get());
        // Nothing tells the office to load. Its token arrives while QTRY_COMPARE runs the event
        // loop, so a plain QCOMPARE would look too early.
        QTRY_COMPARE(office.token(), token);
        QVERIFY(!preferencesBytes().contains(token.toUtf8()));

        QVERIFY(QCoro::waitFor(second->remove()));
        QCOMPARE(QCoro::waitFor(store(TokenStore::Places::SecretStoreThenFile)->read()), std::nullopt);
    }

    // The whole road: sworn against the court, kept in the secret store, found by a new office,
    // never written to the preferences.
    void aSwornTokenSurvivesANewOffice()
    {
        REQUIRE_SECRET_STORE();
        TestCourt court;
        QVERIFY(court.listen());
        court.setDefault("/v1/warrant/claim", TestCourt::Answer::json(200, R"({"token":"granted-7c2e9"})"));
        court.setDefault("/v1/warrant", TestCourt::Answer::json(200, R"({"warrant":null})"));
        auto kept = store(TokenStore::Places::SecretStoreThenFile);
        {
            // This office ends with the block, so the next one can only get the token from the
            // store. The store is declared outside because the office works through a pointer to
            // it.
            WarrantOffice office(kept.get());
            office.setBaseURL(court.baseURL());
            QCoro::waitFor(office.swear(QStringLiteral("abc12")));
            QCOMPARE(office.token(), QStringLiteral("granted-7c2e9"));
        }
        auto again = store(TokenStore::Places::SecretStoreThenFile);
        WarrantOffice office(again.get());
        QTRY_COMPARE(office.token(), QStringLiteral("granted-7c2e9"));
        QCOMPARE(again->lastPlace(), TokenStore::Place::SecretStore);
        QVERIFY(!QFile::exists(again->filePath()));
        QVERIFY(!preferencesBytes().contains("granted-7c2e9"));

        // release() is not awaited: a read begun right after it, by yet another instance, must
        // already find nothing.
        office.release();
        QCOMPARE(QCoro::waitFor(store(TokenStore::Places::SecretStoreThenFile)->read()), std::nullopt);
    }

    // The secret store answers in its own time: the first fetch still goes out with the stored
    // token, and a release meanwhile is not undone by the answer arriving after it.
    void theFirstFetchWaitsForTheStoredToken_data()
    {
        QTest::addColumn<bool>("releasedMeanwhile");
        QTest::addRow("kept") << false;
        QTest::addRow("released before the store answered") << true;
    }

    void theFirstFetchWaitsForTheStoredToken()
    {
        REQUIRE_SECRET_STORE();
        QFETCH(bool, releasedMeanwhile);
        // Written through a separate instance before the office exists, so neither the office nor
        // its store has seen the token.
        QVERIFY(QCoro::waitFor(store(TokenStore::Places::SecretStoreThenFile)->write(QStringLiteral("tok-at-start"))));
        TestCourt court;
        QVERIFY(court.listen());
        court.setDefault("/v1/warrant", TestCourt::Answer::json(200, R"({"warrant":null})"));
        auto kept = store(TokenStore::Places::SecretStoreThenFile);
        // No waiting between here and refresh(): running the event loop would let the stored token
        // arrive first, and the race would no longer be tested.
        WarrantOffice office(kept.get());
        office.setBaseURL(court.baseURL());
        if (releasedMeanwhile)
            office.release();
        QCoro::waitFor(office.refresh());
        if (releasedMeanwhile) {
            QVERIFY(!office.hasToken());
            // Without a token the refresh must not reach the court at all, not even with an empty
            // header.
            QCOMPARE(court.requestCount(), 0);
            QCOMPARE(QCoro::waitFor(store(TokenStore::Places::SecretStoreThenFile)->read()), std::nullopt);
        } else {
            QCOMPARE(office.token(), QStringLiteral("tok-at-start"));
            QCOMPARE(court.requests("/v1/warrant").size(), 1);
            QCOMPARE(court.requests("/v1/warrant")[0].header("x-axwright-token"), QByteArray("tok-at-start"));
        }
    }

    // Created private from the start: even with a umask that hides nothing, never wider than 0600.
    void theFallbackFileIsTheUsersAlone()
    {
        auto kept = store(TokenStore::Places::FileOnly);
        const auto path = kept->filePath();
        // With a mask of 0 a file created as 0666 stays 0666, so the 0600 below has to come from
        // the store's own call. The mask belongs to the whole process, hence the old value is
        // kept.
        const auto oldMask = ::umask(0);
        QVERIFY(QCoro::waitFor(kept->write(QStringLiteral("file-token-1"))));
        ::umask(oldMask);
        QCOMPARE(kept->lastPlace(), TokenStore::Place::File);
        QCOMPARE(modeOf(path), mode_t(0600));
        // Qt reports the current user's rights beside the owner's. For a 0600 file of one's own,
        // ReadUser and WriteUser are set too and have to be masked out before comparing.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QCoro::waitFor(store(TokenStore::Places::FileOnly)->read()), QStringLiteral("file-token-1"));
        QVERIFY(!preferencesBytes().contains("file-token-1"));
        // A leftover file of this name could hold a second copy of the token.
        QVERIFY(!QFile::exists(path + QStringLiteral(".new")));

        QVERIFY(QCoro::waitFor(kept->remove()));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QCoro::waitFor(kept->read()), std::nullopt);
    }

    // A file someone left readable to others is replaced, not rewritten in place.
    void aWideOldFileIsReplacedByAPrivateOne()
    {
        auto kept = store(TokenStore::Places::FileOnly);
        const auto path = kept->filePath();
        {
            QFile loose(path);
            QVERIFY(loose.open(QIODevice::WriteOnly));
            loose.write("stale");
            loose.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        // Makes sure the file really starts out wide: 0600 for the owner, 0040 for the group and
        // 0004 for others make 0644.
        QCOMPARE(modeOf(path), mode_t(0644));
        QVERIFY(QCoro::waitFor(kept->write(QStringLiteral("fresh"))));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(QCoro::waitFor(kept->read()), QStringLiteral("fresh"));
    }

    void theOldPreferenceMovesIntoTheStore_data()
    {
        QTest::addColumn<bool>("secretStore");
        QTest::addRow("private file") << false;
        QTest::addRow("secret store") << true;
    }

    void theOldPreferenceMovesIntoTheStore()
    {
        QFETCH(bool, secretStore);
        // Only this row skips without a secret store; the private file row runs everywhere.
        if (secretStore)
            REQUIRE_SECRET_STORE();
        const auto places = secretStore ? TokenStore::Places::SecretStoreThenFile : TokenStore::Places::FileOnly;
        QSettings().setValue(oldPreference, QStringLiteral("legacy-tok-91"));
        // Shows that the text can be found in the file now, so that not finding it later means
        // something.
        QVERIFY(preferencesBytes().contains("legacy-tok-91"));

        auto kept = store(places);
        WarrantOffice office(kept.get());
        QTRY_COMPARE(office.token(), QStringLiteral("legacy-tok-91"));
        QVERIFY(!QSettings().contains(oldPreference));
        QVERIFY(!preferencesBytes().contains("legacy-tok-91"));
        QCOMPARE(kept->lastPlace(), secretStore ? TokenStore::Place::SecretStore : TokenStore::Place::File);
        // By now the preference is gone, so a new instance can find the token only where it was
        // moved to.
        QCOMPARE(QCoro::waitFor(store(places)->read()), QStringLiteral("legacy-tok-91"));
    }

    // The token already in the store is the newer one; the old preference only goes away.
    void theStoreWinsOverTheOldPreference()
    {
        auto kept = store(TokenStore::Places::FileOnly);
        QVERIFY(QCoro::waitFor(kept->write(QStringLiteral("current"))));
        QSettings().setValue(oldPreference, QStringLiteral("legacy"));
        QCOMPARE(QCoro::waitFor(kept->read()), QStringLiteral("current"));
        QVERIFY(!QSettings().contains(oldPreference));
    }

    // What a header cannot carry is not used, wherever it was found: a file someone wrote, a
    // preference of an older version. The office stays unsworn and sends nothing with it.
    void aStoredTokenAHeaderCannotCarryIsNotUsed_data()
    {
        QTest::addColumn<bool>("oldPreference");
        QTest::addColumn<QString>("token");
        // Each token has one kind of character that a header value of visible ASCII has no room
        // for. "tok\n" ends in its bad character, so trimming it to "tok" instead of refusing it
        // would fail the test.
        const QList<std::pair<const char *, QString>> tokens{
            {"CR LF and a Host", QStringLiteral("tok\r\nHost: evil.example")},
            {"LF", QStringLiteral("tok\n")},
            {"NUL", QStringLiteral("tok") + QChar(0)},
            {"space", QStringLiteral("tok en")},
            {"non-ASCII", QString::fromUtf8("t\u00f6k")},
        };
        // Five tokens in two places make ten rows.
        for (const auto &[name, token] : tokens) {
            QTest::addRow("private file, %s", name) << false << token;
            QTest::addRow("old preference, %s", name) << true << token;
        }
    }

    void aStoredTokenAHeaderCannotCarryIsNotUsed()
    {
        // This local hides the constant of the same name, which is why the preference key is
        // written ::oldPreference below.
        QFETCH(bool, oldPreference);
        QFETCH(QString, token);
        auto kept = store(TokenStore::Places::FileOnly);
        if (oldPreference) {
            QSettings().setValue(::oldPreference, token);
        } else {
            // Planted by hand, since write() refuses such a token. The folder may not exist yet,
            // and QFile does not create one.
            QVERIFY(QDir().mkpath(QFileInfo(kept->filePath()).absolutePath()));
            QFile planted(kept->filePath());
            QVERIFY(planted.open(QIODevice::WriteOnly));
            planted.write(token.toUtf8());
        }
        TestCourt court;
        QVERIFY(court.listen());
        court.setDefault("/v1/warrant", TestCourt::Answer::json(200, R"({"warrant":null})"));
        WarrantOffice office(kept.get());
        office.setBaseURL(court.baseURL());
        QCoro::waitFor(office.refresh());
        QVERIFY(!office.hasToken());
        QCOMPARE(court.requestCount(), 0);
        QCOMPARE(QCoro::waitFor(kept->read()), std::nullopt);
        // An old preference that could never be sent is not left lying in the clear.
        QVERIFY(!QSettings().contains(::oldPreference));
        // Nor does the store take one.
        QVERIFY(!QCoro::waitFor(kept->write(token)));
        // A refused write leaves lastPlace() at Nowhere, so the caller can tell that nothing was
        // kept.
        QCOMPARE(kept->lastPlace(), TokenStore::Place::Nowhere);
    }

    // An empty preference reads as no token, nullopt and not an empty string, and is still cleared
    // away.
    void anEmptyOldPreferenceIsDropped()
    {
        QSettings().setValue(oldPreference, QString());
        auto kept = store(TokenStore::Places::FileOnly);
        QCOMPARE(QCoro::waitFor(kept->read()), std::nullopt);
        QVERIFY(!QSettings().contains(oldPreference));
    }
};

// Sets up a QCoreApplication without a GUI, whose event loop the waits above need. The moc include
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTokenStore)
#include "tst_tokenstore.moc"
