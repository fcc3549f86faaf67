#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// A workspace for tests: records every call and opens nothing. While it lives it is the
// installed workspace; the one before comes back when it goes.
class RecordingWorkspace final : public Workspace
{
public:
    struct Call
    {
        QString operation; // "openURL", "openFile", "revealFile", "openFolder", "findApplication", "openApplication"
        QString argument;
    };

    RecordingWorkspace();
    ~RecordingWorkspace() override;
    RecordingWorkspace(const RecordingWorkspace &) = delete;
    RecordingWorkspace &operator=(const RecordingWorkspace &) = delete;

    bool openURL(const QUrl &url) override;
    bool openFile(const QString &path) override;
    bool revealFile(const QString &path) override;
    bool openFolder(const QString &path) override;
    QString findApplication(const QString &identifier) override;
    bool openApplication(const QString &path) override;

    [[nodiscard]] const QList<Call> &calls() const { return m_calls; }
    // The arguments of every call of one operation, in order.
    [[nodiscard]] QStringList arguments(const QString &operation) const;
    // Every call as "operation argument", in order.
    [[nodiscard]] QStringList lines() const;
    // Every address asked for, in order.
    [[nodiscard]] const QList<QUrl> &urls() const { return m_urls; }
    // Every folder opened and every file revealed, in order.
    [[nodiscard]] QStringList folders() const;
    void clear();

    // What findApplication answers; empty (no such application) unless set.
    QString applicationPath;
    // What openFolder answers: false stands for a desktop that cannot open a folder.
    bool opensFolders = true;
    // What revealFile answers: false stands for a desktop without a file manager on the bus.
    bool revealsFiles = true;

private:
    bool recorded(const char *operation, const QString &argument);

    Workspace *m_previous;
    QList<Call> m_calls;
    QList<QUrl> m_urls;
};
