#pragma once

#include <QString>
#include <chrono>
#include <optional>

// Keeps the court token out of the clear: in the system's secret store, or, where no secret
// store answers, in a file of its own that only the user may read. Calls are synchronous; each
// waits for the secret store's answer in a local event loop, for a bounded time.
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

    // The stored token; none when there is none or it cannot be read. A token left under the
    // old preference "axwrightToken" is moved into the store first.
    [[nodiscard]] virtual std::optional<QString> read();
    // False when the token could be kept nowhere.
    virtual bool write(const QString &token);
    // Forgets the token everywhere it may be kept, the old preference included.
    virtual bool remove();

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
        Refused,     // the store answered but would not do it (locked, denied, timed out)
    };

    struct SecretAnswer
    {
        Outcome outcome = Outcome::Unavailable;
        QString text;
    };

    SecretAnswer readSecret();
    Outcome writeSecret(const QString &token);
    Outcome removeSecret();

    std::optional<QString> readFile() const;
    bool writeFile(const QString &token) const;
    bool removeFile() const;

    std::optional<QString> readWithoutMigration();
    void migrateOldPreference();

    QString m_service;
    QString m_key;
    Places m_places;
    Place m_lastPlace = Place::Nowhere;
    std::chrono::milliseconds m_waitLimit{20000};
};
