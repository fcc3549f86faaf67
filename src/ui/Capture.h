#pragma once

#include <QCoroTask>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QQuickWindow;

// The capture mode: the office's window is given a fixed frame, left to settle and, when a path
// was given, drawn at twice its size into a PNG file, after which the process ends.
class Capture
{
public:
    // The process's exit statuses in capture mode.
    enum Status { Written = 0, Failed = 3 };

    // The window's frame and, when a picture is to be taken, its content size.
    struct Frame
    {
        QRect frame;
        std::optional<QSize> contentSize;
    };

    // What one attempt to write the picture came to; message is printed on standard error.
    struct Outcome
    {
        int status = Failed;
        QString message;
    };

    // The exit status of a launch whose capture arguments cannot be followed.
    static constexpr int refusedStatus = 2;
    // Why a demonstration launch's arguments are refused (a scene that does not exist, with the
    // list of those that do); none when they can be followed. arguments start with the program's path.
    [[nodiscard]] static std::optional<QString> refusal(const QStringList &arguments);

    // Called before the application object exists: a launch that will write a picture renders
    // the whole process at twice its point size, so the picture is drawn sharp rather than enlarged.
    static void prepareProcess(int argc, char **argv);
    // Installs pressFrameAndCapture() as the start of the capture that the demonstration's seed calls.
    static void install();

    // Starts the capture task for the launch's picture path and returns at once.
    static void pressFrameAndCapture();
    // The capture task itself: find the window, frame it, wait, frame it again, then write.
    static QCoro::Task<> run(std::optional<QString> path);
    // Draws the window's content at twice its size into the launch's picture path and ends the process.
    static void writeShot(QQuickWindow *window);

    [[nodiscard]] static Frame frameFor(bool hasPath);
    // The first visible top-level window of the scene that can take focus, if any.
    [[nodiscard]] static QQuickWindow *findWindow();
    static void applyFrame(QQuickWindow *window, const Frame &frame);
    // Renders and writes the picture without ending anything.
    [[nodiscard]] static Outcome renderShot(QQuickWindow *window, const std::optional<QString> &path);

    // How the process ends; by default the application's event loop ends with the status.
    static void setExit(std::function<void(int)> exit);

private:
    static void finish(const Outcome &outcome);
};
