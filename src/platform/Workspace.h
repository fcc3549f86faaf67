#pragma once

#include <QString>
#include <QUrl>

// The desktop's workspace services: open a URL or a file, reveal a file, find an application.
// The office installs the desktop's own; tests install one that records what was asked.
class Workspace
{
public:
    virtual ~Workspace() = default;
    virtual bool openURL(const QUrl &url) = 0;
    virtual bool openFile(const QString &path) = 0;
    // Shows the file selected in the file manager; false where the desktop offers no such thing.
    virtual bool revealFile(const QString &path) = 0;
    virtual bool openFolder(const QString &path) = 0;
    // The path of an application by its identifier; empty when there is none.
    virtual QString findApplication(const QString &identifier) = 0;
    virtual bool openApplication(const QString &path) = 0;

    static Workspace &instance() { return *slot(); }
    static void setInstance(Workspace *workspace) { slot() = workspace ? workspace : &none(); }

private:
    class None;
    static Workspace &none();
    static Workspace *&slot()
    {
        static Workspace *current = &none();
        return current;
    }
};

// Before the desktop's workspace is installed nothing is opened.
class Workspace::None final : public Workspace
{
public:
    bool openURL(const QUrl &) override { return false; }
    bool openFile(const QString &) override { return false; }
    bool revealFile(const QString &) override { return false; }
    bool openFolder(const QString &) override { return false; }
    QString findApplication(const QString &) override { return {}; }
    bool openApplication(const QString &) override { return false; }
};

inline Workspace &Workspace::none()
{
    static None instance;
    return instance;
}
