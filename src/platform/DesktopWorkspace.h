#pragma once

#include "platform/Workspace.h"

// This desktop's workspace: URLs and files through the default handlers, files revealed
// through org.freedesktop.FileManager1 where the desktop offers it.
class DesktopWorkspace final : public Workspace
{
public:
    bool openURL(const QUrl &url) override;
    bool openFile(const QString &path) override;
    bool revealFile(const QString &path) override;
    bool openFolder(const QString &path) override;
    QString findApplication(const QString &identifier) override;
    bool openApplication(const QString &path) override;
};
