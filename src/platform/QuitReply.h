#pragma once

#include <QCoreApplication>
#include <functional>

// The answer to a quit that was deferred while a run was going: the engine calls proceed() once
// the run has ended, and the application shell decides what proceeding means.
class QuitReply
{
public:
    static void proceed() { handler()(); }
    static void setHandler(std::function<void()> onProceed)
    {
        handler() = onProceed ? std::move(onProceed) : defaultHandler();
    }

private:
    static std::function<void()> defaultHandler()
    {
        return [] {
            if (QCoreApplication::instance())
                QCoreApplication::quit();
        };
    }
    static std::function<void()> &handler()
    {
        static std::function<void()> current = defaultHandler();
        return current;
    }
};
