#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <functional>
#include <optional>


// The daily question to the court service: is a newer release of the office out?
class UpdateCheck : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasAvailable READ hasAvailable NOTIFY availableChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY availableChanged)

public:
    struct Manifest
    {
        QString version;
        QString url;
        std::optional<QString> notes;
        [[nodiscard]] static std::optional<Manifest> decode(const QByteArray &json);
    };

    explicit UpdateCheck(QObject *parent = nullptr);
    ~UpdateCheck() override;

    [[nodiscard]] std::optional<Manifest> available() const { return m_available; }
    [[nodiscard]] bool hasAvailable() const { return m_available.has_value(); }
    [[nodiscard]] QString availableVersion() const { return m_available ? m_available->version : QString(); }

    // Returns at once; asks the court only when the last check is a day old.
    Q_INVOKABLE void checkIfDue();
    // Opens the offered release's page in the browser.
    Q_INVOKABLE void fetch();

    // The manifest's address: the court's base URL and /v1/axwright/latest.
    [[nodiscard]] QUrl endpoint() const;
    void setBaseURL(const QUrl &url);
    // The running program's version (the application's own).
    void setRunningVersion(const QString &version);
    // Seconds since the epoch; the office reads the system's clock.
    using Clock = std::function<double()>;
    void setClock(Clock clock);

Q_SIGNALS:
    void availableChanged();
    // A check that was due has ended, whatever it found.
    void checkEnded();

private:
    QCoro::Task<std::optional<Manifest>> fetchManifest();
    void consider(const Manifest &manifest);
    // True for a page the banner may offer: a valid https URL with a host and no user info.
    [[nodiscard]] static bool offerablePage(const QString &url);
    QCoro::Task<> runCheck();

    QUrl m_baseURL;
    std::optional<QString> m_runningVersion;
    std::optional<Manifest> m_available;
    Clock m_clock;
    bool m_closing = false;
};
