#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A home of the test's own: HOME, the XDG config, data, state and cache folders in a temporary folder,
// and the application's names as main() sets them, so preferences and files land there.
// Create it before the first use of QSettings or QStandardPaths (a member of the test object
// does; a test that needs it before the application object makes it first thing in main()).
// The session bus and its secret store are left as they are.
class TestHome
{
public:
    enum class Documents
    {
        Made,   // $HOME/Documents exists, as on most desktops
        Absent, // nothing there yet: whoever writes into Documents must make it
    };

    explicit TestHome(Documents documents = Documents::Made);

    [[nodiscard]] bool isValid() const { return m_dir.isValid(); }
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }
    [[nodiscard]] QString documents() const { return m_dir.filePath(QStringLiteral("Documents")); }
    // The preferences file QSettings writes for the application.
    [[nodiscard]] static QString settingsPath();

    // Points the stand-in Music library (AXWRIGHT_MUSIC_LIBRARY) at this file of the home; gives its path.
    QString useLibrary(const QString &name = QStringLiteral("Music Library.sqlite")) const;
    // Never the real court, whatever the machine's environment says: an office that is not
    // pointed at a test court by hand asks a closed port on this machine.
    static void closeCourt();

    // For another program the test starts: this process's environment with HOME and the XDG
    // folders in `home` (made when missing), the stand-in library at home/library.sqlite and
    // the court at a closed port, so that it touches nothing of the user's.
    [[nodiscard]] static QProcessEnvironment environmentAt(const QString &home);

private:
    QTemporaryDir m_dir;
};
