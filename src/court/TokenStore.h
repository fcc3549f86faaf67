#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

// Keeps the court token out of the clear: in the system's secret store, or, where no secret
// store answers, in a file of its own that only the user may read. Every call is a task that
// waits for the secret store's answer without holding up the event loop, for a bounded time.
// Only a well-formed token (see CourtToken.h) is kept or handed out.
class TokenStore
{
public:
    enum class Places
    {
        SecretStoreThenFile, // the secret store, else the private file
        FileOnly,            // the private file alone (for tests of the fallback)
    };

    // Where the last call found or put the token.
    enum class Place
    {
        Nowhere,
        SecretStore,
        File,
    };

    explicit TokenStore(QString service = QStringLiteral("Axwright"), QString key = QStringLiteral("court-token"),
                        Places places = Places::SecretStoreThenFile);
    virtual ~TokenStore();
    TokenStore(const TokenStore &) = delete;
    TokenStore &operator=(const TokenStore &) = delete;

    // The stored token; none when there is none, it cannot be read, or it is not well formed. A
    // token left under the old preference "axwrightToken" is moved into the store first.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read();
    // True once the token is kept; false when it could be kept nowhere (or is not well formed).
    [[nodiscard]] virtual QCoro::Task<bool> write(QString token);
    // Forgets the token everywhere it may be kept, the old preference included.
    virtual QCoro::Task<bool> remove();

    [[nodiscard]] Place lastPlace() const { return m_lastPlace; }
    // The private file: "<key>" in the application's config folder.
    [[nodiscard]] QString filePath() const;
    void setWaitLimit(std::chrono::milliseconds limit) { m_waitLimit = limit; }

private:
    enum class Outcome
    {
        Done,
        NotFound,
        Unavailable, // no secret store answers: use the file
        Refused,     // the store is there but would not do it (locked, denied, timed out)
    };

    struct SecretAnswer
    {
        Outcome outcome = Outcome::Unavailable;
        QString text;
    };

    QCoro::Task<SecretAnswer> readSecret();
    QCoro::Task<Outcome> writeSecret(QString token);
    QCoro::Task<Outcome> removeSecret();

    std::optional<QString> readFile() const;
    bool writeFile(const QString &token) const;
    bool removeFile() const;

    QCoro::Task<std::optional<QString>> readWithoutMigration();
    QCoro::Task<> migrateOldPreference();

    QString m_service;
    QString m_key;
    Places m_places;
    Place m_lastPlace = Place::Nowhere;
    std::chrono::milliseconds m_waitLimit{20000};
    // Shared with the calls in flight: one that resumes after the store is gone touches nothing of it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
