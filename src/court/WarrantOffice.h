#pragma once

#include "court/Court.h"
#include "court/Warrant.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <coroutine>
#include <optional>
#include <vector>

class QNetworkRequest;
class TokenStore;
struct CourtAnswer;

// The office's side of the pairing with the court: the token, the standing warrant, the faults,
// and the report of service. Made once at start-up; main thread only.
class WarrantOffice : public QObject, public Court
{
    Q_OBJECT
    // The token itself never reaches the screens; they only need to know whether one is held.
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY tokenChanged)
    Q_PROPERTY(bool hasStanding READ hasStanding NOTIFY standingChanged)
    Q_PROPERTY(int standingSubjectCount READ standingSubjectCount NOTIFY standingChanged)
    Q_PROPERTY(QString fault READ faultText NOTIFY faultChanged)
    Q_PROPERTY(bool hasFault READ hasFault NOTIFY faultChanged)
    Q_PROPERTY(bool swearing READ swearing NOTIFY swearingChanged)

public:
    // Time-outs of the three requests; tests may shorten them through setTimeouts().
    struct Timeouts
    {
        std::chrono::milliseconds fetch{12000};
        std::chrono::milliseconds claim{20000};
        std::chrono::milliseconds report{20000};
        std::chrono::milliseconds reportRetryDelay{4000};
    };

    // Reads the token from the store, if it is given one; without a store nothing is kept.
    explicit WarrantOffice(TokenStore *store, QObject *parent = nullptr);
    ~WarrantOffice() override;

    [[nodiscard]] std::optional<QString> token() const { return m_token; }
    [[nodiscard]] std::optional<Warrant> standing() const override { return m_standing; }
    [[nodiscard]] std::optional<QString> fault() const { return m_fault; }
    [[nodiscard]] bool swearing() const { return m_swearing; }
    // True while the token is being read from the store (at creation, after a demonstration);
    // tokenRead() follows. Until then, whether the office is sworn is not yet known.
    [[nodiscard]] bool readingToken() const { return m_loading > 0; }

    [[nodiscard]] bool hasToken() const { return m_token.has_value(); }
    [[nodiscard]] bool hasStanding() const { return m_standing.has_value(); }
    [[nodiscard]] int standingSubjectCount() const { return m_standing ? int(m_standing->subjects.size()) : 0; }
    [[nodiscard]] QString faultText() const { return m_fault.value_or(QString()); }
    [[nodiscard]] bool hasFault() const { return m_fault.has_value(); }

    QCoro::Task<> refresh() override;
    QCoro::Task<> swear(QString code);
    void reportServed(int struck) override;
    Q_INVOKABLE void release();
    Q_INVOKABLE void restoreAfterDemonstration();
    // The store the token is kept in; none keeps nothing (a demonstration sets the office's own
    // aside). Returns the one it replaces; the token held stays as it is.
    TokenStore *setStore(TokenStore *store);

    // For the screens: start a claim or a refresh without awaiting it.
    Q_INVOKABLE void swearCode(const QString &code);
    Q_INVOKABLE void startRefresh();
    // Upper case, only A–Z and 0–9, at most five characters.
    [[nodiscard]] static QString tidy(const QString &code);
    Q_INVOKABLE QString tidyCode(const QString &code) const { return tidy(code); }

    // The demonstration seed sets up a whole invented state at once. A token that is not well
    // formed (CourtToken.h) is taken as none: it would never be sent.
    void setToken(std::optional<QString> token);
    void setStanding(std::optional<Warrant> standing);

    // The court service's base URL: AXWRIGHT_COURT_URL, else the built-in default.
    [[nodiscard]] static QUrl courtBaseURL();
    void setBaseURL(const QUrl &url);
    void setTimeouts(const Timeouts &timeouts);

Q_SIGNALS:
    void tokenChanged();
    void standingChanged();
    void faultChanged();
    void swearingChanged();
    void tokenRead();

private:
    void setFault(std::optional<QString> fault);
    void setSwearing(bool swearing);
    // A request to the court at path; none when the court's address is not one we talk to.
    [[nodiscard]] std::optional<QNetworkRequest> courtRequest(const QString &path,
                                                              std::chrono::milliseconds timeout) const;
    QCoro::Task<> settleClaim(CourtAnswer answer);
    // Takes the token from the store, unless something set the token while the store was asked.
    QCoro::Task<> loadToken();
    // Waits while the token is being read from the store: a fetch goes out with the stored token,
    // not with none because the store had not answered yet.
    struct TokenLoaded
    {
        WarrantOffice *office;
        [[nodiscard]] bool await_ready() const noexcept { return office->m_loading == 0; }
        void await_suspend(std::coroutine_handle<> waiting) { office->m_loadWaiters.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    void wakeLoadWaiters();
    // True when a task resuming after a wait finds the office gone or going.
    [[nodiscard]] static bool closed(const QPointer<WarrantOffice> &office);

    TokenStore *m_store = nullptr;
    QUrl m_baseURL;
    Timeouts m_timeouts;
    std::optional<QString> m_token;
    std::optional<Warrant> m_standing;
    std::optional<QString> m_fault;
    bool m_swearing = false;
    bool m_closing = false;
    int m_loading = 0;
    // Counts every setting of the token, so that a read from the store that took a while never
    // overwrites a token set meanwhile (a claim, a release).
    quint64 m_tokenGeneration = 0;
    std::vector<std::coroutine_handle<>> m_loadWaiters;
};
