/*
 * Runs the Trash class against real folders and judges it by what ends up on disk. Most tests
 * share one path: write files under a numbered case folder, open one through FolderRoot and
 * VerifiedFile, hand its subject to the Trash, then compare names and bytes. Moves that succeed
 * are undone by restoreAll, which relies on the info records alone, so a wrong record shows up as
 * a file that does not come back. Moves that must fail are checked for their error text, for the
 * file still being there and for an empty Trash. The last test skips the disk and compares the
 * record text itself.
 */
#include "music/folder/FolderRoot.h"
#include "music/folder/FreedesktopTrash.h"
#include "music/folder/VerifiedFile.h"
#include "support/ScratchMount.h"
#include "support/TestHome.h"
#include "support/TrashRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <unistd.h>

namespace {

// The marker keeps a missing file apart from an empty one, so a comparison with expected bytes
// fails visibly.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates missing parent folders first; if that fails, opening the file fails too and the result
// is false.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Hidden and system entries count as well, so a stray dot file or broken link would be noticed. A
// folder that does not exist also gives an empty list, so callers can compare without knowing
// whether the Trash was ever created.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Restores every file of a Trash where its info file says; the errors of what could not be.
QStringList restoreAll(const QString &trash)
{
    QStringList errors;
    for (const QString &infoName : QDir(trash + QStringLiteral("/info")).entryList({QStringLiteral("*.trashinfo")}, QDir::Files)) {
        const Record record = recordOf(trash, infoName);
        // The order matters: a bad record is never acted on, and an occupied path is left alone.
        // The info file goes only after its file is back, so a failed restore keeps its record. An
        // empty Trash yields no errors either, which is why callers also compare the restored
        // contents.
        if (!record.error.isEmpty() || QFileInfo::exists(record.path) || !QFile::rename(record.file, record.path))
            errors.append(infoName + QStringLiteral(": ") + (record.error.isEmpty() ? QStringLiteral("cannot restore") : record.error));
        else
            QFile::remove(trash + QStringLiteral("/info/") + infoName);
    }
    return errors;
}

} // namespace

// The desktop's Trash as this office writes it, read back and restored as a file manager does,
// on the home's file system and on another one, full or not.
class tst_FreedesktopTrash : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // Never reset, unlike the home's Trash, so each data row that uses it works in a fresh folder:
    // case-1, case-2 and so on.
    int m_case = 0;

    QString homeTrash() const { return m_home.filePath(QStringLiteral(".local/share/Trash")); }

    // Opens the file as a strike does and moves it with this Trash.
    static Expected<FreedesktopTrash::Trashed, QString> trashFile(const FreedesktopTrash &trash, const QString &root, const QString &inside)
    {
        // The root is given with symbolic links resolved. Folder and file are both locals here, so
        // they stay open until the move has returned.
        const auto folder = FolderRoot::open(QFileInfo(root).canonicalFilePath());
        if (!folder)
            return QStringLiteral("no root");
        const auto file = VerifiedFile::open(*folder, inside);
        if (!file)
            return QStringLiteral("not opened");
        return trash.trash(file->subject());
    }

private Q_SLOTS:
    // Qt Test calls this before each data row too, so the home's Trash starts out absent every
    // time.
    void init() { QDir(homeTrash()).removeRecursively(); }

    // Every name that fits comes back where it was, byte for byte; one that cannot be recorded
    // stays at once with its reason, leaving nothing behind.
    void namesAreRecordedAndRestored_data()
    {
        QTest::addColumn<bool>("elsewhere"); // on a second file system
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fits");
        // "Track%20One.ogg" catches a missing escape of the percent sign: stored as it stands, it
        // would be decoded to "Track One.ogg". The longest name is 241 + 4 = 245 bytes, and
        // ".trashinfo" adds 10, which reaches the usual Linux limit of 255 for one name.
        const QList<std::pair<const char *, QString>> names = {
            {"plain", QStringLiteral("Song.ogg")},
            {"an encoded-looking name", QStringLiteral("Track%20One.ogg")},
            {"a percent sign", QStringLiteral("50% Off.ogg")},
            {"spaces and signs", QStringLiteral("A  B #1 & [c]=d?.flac")},
            {"non-ASCII", QStringLiteral("Ünïcödé – 東京 ✓.opus")},
            {"245 bytes, the longest that fits", QString(241, QLatin1Char('x')) + QStringLiteral(".wav")},
        };
        for (const bool elsewhere : {false, true}) {
            const char *where = elsewhere ? "second file system" : "home";
            for (const auto &[row, name] : names)
                QTest::addRow("%s, %s", where, row) << elsewhere << name << true;
            // 245 + 4 = 249 bytes; with ".trashinfo" that makes 259, over the limit of 255.
            QTest::addRow("%s, 249 bytes", where) << elsewhere << QString(245, QLatin1Char('y')) + QStringLiteral(".wav") << false;
        }
    }
    void namesAreRecordedAndRestored()
    {
        QFETCH(bool, elsewhere);
        QFETCH(QString, name);
        QFETCH(bool, fits);
        const QString base = m_home.filePath(QStringLiteral("case-%1").arg(++m_case));
        // Declared at function level so that the mount lasts through the checks at the end, not
        // just through the block that creates it.
        std::unique_ptr<ScratchMount> mount;
        if (elsewhere) {
            mount = std::make_unique<ScratchMount>(base);
            if (!mount->isMounted())
                QSKIP("a second file system needs root to mount it");
        }
        const QString root = base + QStringLiteral("/Music");
        const QString inside = QStringLiteral("Album/") + name;
        const QByteArray bytes = "the file's own bytes: " + name.toUtf8();
        QVERIFY(writeBytes(root + QLatin1Char('/') + inside, bytes));
        // Another file of the same name is in the Trash already: both are kept apart.
        QVERIFY(writeBytes(root + QStringLiteral("/Other/") + name, "the other one"));
        const QString trash = elsewhere ? base + QStringLiteral("/.Trash-%1").arg(::getuid()) : homeTrash();

        const FreedesktopTrash office;
        // Goes first to take the name in the Trash, so the file under test meets the collision.
        // Its result is checked only further down, because in the rows that do not fit it has to
        // fail as well.
        const auto first = trashFile(office, root, QStringLiteral("Other/") + name);
        const auto moved = trashFile(office, root, inside);
        QCOMPARE(bool(moved), fits);
        if (!fits) {
            // The length is counted in UTF-8 bytes, not characters, as the file system does.
            QVERIFY2(moved.error().contains(QStringLiteral("name is %1 bytes long").arg(name.toUtf8().size())), qPrintable(moved.error()));
            QCOMPARE(contents(root + QLatin1Char('/') + inside), bytes);
            // Both attempts used the long name, so an empty Trash shows that neither left
            // anything.
            QCOMPARE(namesIn(trash + QStringLiteral("/info")), QStringList{});
            QCOMPARE(namesIn(trash + QStringLiteral("/files")), QStringList{});
            return;
        }
        QVERIFY(first);
        QVERIFY2(moved->file.startsWith(trash + QStringLiteral("/files/")), qPrintable(moved->file));
        QVERIFY(moved->file != first->file);
        QVERIFY(!QFileInfo::exists(root + QLatin1Char('/') + inside));
        QCOMPARE(namesIn(trash + QStringLiteral("/info")).size(), 2);
        QCOMPARE(restoreAll(trash), QStringList{});
        QCOMPARE(contents(root + QLatin1Char('/') + inside), bytes);
        QCOMPARE(contents(root + QStringLiteral("/Other/") + name), QByteArray("the other one"));
        QCOMPARE(namesIn(trash + QStringLiteral("/files")), QStringList{});
    }

    // On another file system a shared "$topdir/.Trash" is used only when it has the sticky bit.
    void sharedTrashOnlyWithTheStickyBit_data()
    {
        QTest::addColumn<bool>("sticky");
        QTest::addRow("sticky: .Trash/$uid") << true;
        QTest::addRow("not sticky: .Trash-$uid") << false;
    }
    void sharedTrashOnlyWithTheStickyBit()
    {
        QFETCH(bool, sticky);
        ScratchMount mount(m_home.filePath(QStringLiteral("case-%1").arg(++m_case)));
        if (!mount.isMounted())
            QSKIP("a second file system needs root to mount it");
        const QString shared = mount.path() + QStringLiteral("/.Trash");
        QVERIFY(QDir().mkpath(shared));
        // The mode is set explicitly because the umask would otherwise trim what mkpath creates.
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), sticky ? 01777 : 0777), 0);
        QVERIFY(writeBytes(mount.path() + QStringLiteral("/Music/Song.ogg"), "song"));
        const auto moved = trashFile(FreedesktopTrash(), mount.path() + QStringLiteral("/Music"), QStringLiteral("Song.ogg"));
        // The error is read only if there is one, since the message may be built even when the
        // check passes.
        QVERIFY2(moved, qPrintable(moved ? QString() : moved.error()));
        // For user id 1000 this is ".Trash/1000" with the sticky bit and ".Trash-1000" without it.
        const QString expected = sticky ? shared + QStringLiteral("/%1").arg(::getuid()) : mount.path() + QStringLiteral("/.Trash-%1").arg(::getuid());
        QCOMPARE(moved->file, expected + QStringLiteral("/files/Song.ogg"));
        QCOMPARE(restoreAll(expected), QStringList{});
        QCOMPARE(contents(mount.path() + QStringLiteral("/Music/Song.ogg")), QByteArray("song"));
    }

    // A full file system takes no record: the file stays, and no empty info file is left.
    void fullFileSystemLeavesTheFileAndNoRecord()
    {
        ScratchMount mount(m_home.filePath(QStringLiteral("case-%1").arg(++m_case)), "256k");
        if (!mount.isMounted())
            QSKIP("a file system to fill needs root to mount it");
        const QString trash = mount.path() + QStringLiteral("/.Trash-%1").arg(::getuid());
        // The Trash folders and the song are made before the space runs out, so that the failure
        // comes from writing the record and not from creating folders.
        QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")));
        QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
        QVERIFY(writeBytes(mount.path() + QStringLiteral("/Music/Song.ogg"), "song"));
        QVERIFY(mount.fill());
        const auto moved = trashFile(FreedesktopTrash(), mount.path() + QStringLiteral("/Music"), QStringLiteral("Song.ogg"));
        QVERIFY(!moved);
        QVERIFY2(moved.error().contains(QStringLiteral("No space left")), qPrintable(moved.error()));
        QCOMPARE(contents(mount.path() + QStringLiteral("/Music/Song.ogg")), QByteArray("song"));
        QCOMPARE(namesIn(trash + QStringLiteral("/info")), QStringList{});
        QCOMPARE(namesIn(trash + QStringLiteral("/files")), QStringList{});
    }

    // A file swapped in for the verified one is never trashed: before the last check it is
    // refused, right after it the file moved is found to be another and put back.
    void aFileSwappedInIsNeverTrashed_data()
    {
        QTest::addColumn<bool>("atTheLastMoment");
        QTest::addRow("after the verification") << false;
        QTest::addRow("between the last check and the move") << true;
    }
    void aFileSwappedInIsNeverTrashed()
    {
        QFETCH(bool, atTheLastMoment);
        const QString root = m_home.filePath(QStringLiteral("case-%1").arg(++m_case));
        QVERIFY(writeBytes(root + QStringLiteral("/Checked.ogg"), "checked"));
        QVERIFY(writeBytes(root + QStringLiteral("/Intruder.ogg"), "intruder"));
        const auto folder = FolderRoot::open(QFileInfo(root).canonicalFilePath());
        QVERIFY(folder);
        const auto file = VerifiedFile::open(*folder, QStringLiteral("Checked.ogg"));
        QVERIFY(file);
        // Exchanges the two names in one step, so both exist throughout. The open VerifiedFile
        // still refers to the checked file, now called Intruder.ogg. The folder is captured by
        // reference and must outlive the call to trash.
        const auto swap = [&] {
            QCOMPARE(::renameat2(folder->fd(), "Checked.ogg", folder->fd(), "Intruder.ogg", RENAME_EXCHANGE), 0);
        };
        FreedesktopTrash office;
        // The late row hands over the swap to run inside trash, past its last check; the early row
        // swaps before trash is called at all. Both must end in the same error and the same state
        // on disk.
        if (atTheLastMoment)
            office.setBeforeMove(swap);
        else
            swap();
        const auto moved = office.trash(file->subject());
        QVERIFY(!moved);
        QVERIFY2(moved.error().contains(QStringLiteral("another file took its place")), qPrintable(moved.error()));
        // The names stay as the swap left them: the intruder is back under the name it was moved
        // from, and the checked file was not touched.
        QCOMPARE(contents(root + QStringLiteral("/Checked.ogg")), QByteArray("intruder"));
        QCOMPARE(contents(root + QStringLiteral("/Intruder.ogg")), QByteArray("checked"));
        QCOMPARE(namesIn(homeTrash() + QStringLiteral("/files")), QStringList{});
        QCOMPARE(namesIn(homeTrash() + QStringLiteral("/info")), QStringList{});
    }

    // The record itself: the bytes of the path percent-encoded one by one, the rest as written.
    void infoTextEncodesThePath()
    {
        // The slash stays, "%" becomes %25 and the space %20. "Ü" is two bytes in UTF-8 and so
        // becomes two escapes, %C3%9C.
        QCOMPARE(FreedesktopTrash::infoText("/m/50% Off/Ünï.ogg", QStringLiteral("2024-05-06T07:08:09")),
                 QByteArray("[Trash Info]\nPath=/m/50%25%20Off/%C3%9Cn%C3%AF.ogg\nDeletionDate=2024-05-06T07:08:09\n"));
        // A lone 0xE9 is not valid UTF-8, yet must come out as %E9. This works only while the path
        // is handled as raw bytes; a detour through QString would lose it. The signs "-_.~" stay
        // unescaped.
        QCOMPARE(FreedesktopTrash::infoText("/a/\xe9t\xe9-_.~", QStringLiteral("2024-05-06T07:08:09")),
                 QByteArray("[Trash Info]\nPath=/a/%E9t%E9-_.~\nDeletionDate=2024-05-06T07:08:09\n"));
    }
};

// Needs no display, as it sets up a QCoreApplication. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_FreedesktopTrash)
#include "tst_freedesktoptrash.moc"
