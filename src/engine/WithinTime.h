#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

// Tells a waiting task that an answer has come.
class AnswerRelay : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void arrived();
};

namespace detail {
template<typename T>
QCoro::Task<> relayAnswer(QCoro::Task<T> task, std::shared_ptr<AnswerRelay> relay, std::shared_ptr<std::optional<T>> answer)
{
    *answer = co_await std::move(task);
    Q_EMIT relay->arrived();
}
} // namespace detail

// The task's answer if it comes within the limit; none otherwise. A late answer is dropped where
// it lands: whatever still runs for it runs on without anyone waiting.
template<typename T>
QCoro::Task<std::optional<T>> withinTime(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto relay = std::make_shared<AnswerRelay>();
    auto answer = std::make_shared<std::optional<T>>();
    detail::relayAnswer(std::move(task), relay, answer);
    if (!*answer)
        co_await qCoro(relay.get(), &AnswerRelay::arrived, limit);
    co_return std::move(*answer);
}
