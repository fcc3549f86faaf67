#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

// A host's own thread: its jobs run there one after another, in the order given, and each answer is
// handed back queued to the thread that awaits it. A job that never ends holds the thread, never the
// window; the thread is then left behind when its owner goes, rather than waited for.
class WorkerThread
{
public:
    explicit WorkerThread(const QString &name);
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // The job's answer, once the worker has given it; T{} for a job the worker never ran because it
    // was going.
    template<typename T>
    [[nodiscard]] QCoro::Task<T> run(std::function<T()> job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)] {
            promise->addResult(job());
            promise->finish();
        });
        QFuture<void> done(future); // its result is taken below, where one may be missing
        co_await done;
        if (future.resultCount() == 0)
            co_return T{};
        co_return future.takeResult();
    }

    // Lets go of a value on the worker: what a long list holds is freed there, not by the caller.
    template<typename T>
    void retire(T value)
    {
        auto held = std::make_shared<T>(std::move(value));
        post([held]() mutable { held.reset(); });
    }

    // A job whose end no one awaits; it runs after every job given before it.
    void send(std::function<void()> job) { post(std::move(job)); }

    // Whether the caller is on this worker's thread.
    [[nodiscard]] bool isCurrent() const { return QThread::currentThread() == m_thread; }

private:
    void post(std::function<void()> job);

    QThread *m_thread;
    QObject *m_context; // lives on m_thread: what jobs are posted to
};
