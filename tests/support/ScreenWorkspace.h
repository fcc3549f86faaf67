#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// What the screens asked the desktop to open: every address, and every folder opened or file
// revealed, in one list. Everything reports success.
class ScreenWorkspace final : public Workspace
{
public:
    QList<QUrl> urls;
    QStringList folders;
    bool openURL(const QUrl &url) override { urls << url; return true; }
    bool openFile(const QString &) override { return true; }
    bool revealFile(const QString &path) override { folders << path; return true; }
    bool openFolder(const QString &path) override { folders << path; return true; }
    QString findApplication(const QString &) override { return {}; }
    bool openApplication(const QString &) override { return true; }
};
