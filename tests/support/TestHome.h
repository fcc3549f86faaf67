#pragma once

#include <QString>
#include <QTemporaryDir>

// A home of the test's own: HOME, the XDG config, data, state and cache folders in a temporary folder,
// and the application's names as main() sets them, so preferences and files land there.
// Create it before the first use of QSettings or QStandardPaths (a member of the test object
// does). The session bus and its secret store are left as they are.
class TestHome
{
public:
    TestHome();

    [[nodiscard]] bool isValid() const { return m_dir.isValid(); }
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // The preferences file QSettings writes for the application.
    [[nodiscard]] static QString settingsPath();

private:
    QTemporaryDir m_dir;
};
