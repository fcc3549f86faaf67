#include "music/WorkerThread.h"

#include "music/MusicLog.h"

#include <QMetaObject>

namespace {
// How long a going host waits for its job under way before leaving the thread to end with the process.
constexpr unsigned long leavingWaitMs = 2000;
} // namespace

WorkerThread::WorkerThread(const QString &name) : m_thread(new QThread), m_context(new QObject)
{
    m_thread->setObjectName(name);
    m_context->moveToThread(m_thread);
    m_thread->start();
}

WorkerThread::~WorkerThread()
{
    // Its last job: the ones given before it are done first, in order.
    post([] { QThread::currentThread()->quit(); });
    if (m_thread->wait(leavingWaitMs)) {
        delete m_context; // its thread has ended: jobs it never ran go with it
        delete m_thread;
        return;
    }
    // A job hangs in the file system; quitting never waits on it.
    qCWarning(lcMusic, "The worker %s is still busy; it is left to end with the process.",
              qUtf8Printable(m_thread->objectName()));
}

void WorkerThread::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}
