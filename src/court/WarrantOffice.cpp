#include "court/WarrantOffice.h"

#include "court/CourtAddress.h"
#include "court/CourtExchange.h"
#include "court/CourtLog.h"
#include "court/CourtToken.h"
#include "court/TokenStore.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const auto fetchPath = QStringLiteral("/v1/warrant");
const auto claimPath = QStringLiteral("/v1/warrant/claim");
const auto servedPath = QStringLiteral("/v1/warrant/served");
constexpr auto tokenHeader = "x-axwright-token";
constexpr auto typeHeader = "content-type";
constexpr auto jsonType = "application/json";

const auto faultFive = QStringLiteral("THE COURT'S CODES RUN FIVE CHARACTERS.");
const auto faultNoAnswer = QStringLiteral("THE COURT DID NOT ANSWER. CHECK THE LINE.");
// A wrong clock, an intercepting proxy or a network that answers in the court's name: the line
// works, but the court's certificate did not hold.
const auto faultUntrusted =
    QStringLiteral("THE COURT'S CERTIFICATE WAS NOT TRUSTED. CHECK THIS MACHINE'S CLOCK AND ITS NETWORK.");
const auto faultWrongly = QStringLiteral("THE COURT ANSWERED WRONGLY. PRESENT THE CODE AGAIN.");
const auto faultUnknownCode = QStringLiteral("THE COURT DOES NOT KNOW THAT CODE. THEY DIE AFTER FIVE MINUTES.");
const auto faultTooMany = QStringLiteral("TOO MANY ATTEMPTS. LET THE COURT REST A MOMENT.");
const auto faultRefused = QStringLiteral("THE COURT REFUSED THE CODE.");
const auto faultForgotten = QStringLiteral("THE COURT NO LONGER KNOWS THIS OFFICE. SWEAR TO IT AGAIN.");
// The court has granted a token but neither the secret store nor the private file took it: a pairing
// gone at the next launch is no pairing. The code is spent, so a new one is asked for.
const auto faultNotKept =
    QStringLiteral("THE OFFICE COULD NOT KEEP THE COURT'S TOKEN. UNLOCK ITS KEYRING, THEN SWEAR WITH A NEW CODE.");

bool sameSubjects(const QList<WarrantSubject> &a, const QList<WarrantSubject> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.catalogID == y.catalogID && x.name == y.name && x.artist == y.artist;
    });
}

bool sameWarrant(const std::optional<Warrant> &a, const std::optional<Warrant> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return a->issuedAt == b->issuedAt && a->servedAt == b->servedAt && sameSubjects(a->subjects, b->subjects);
}

// A coarse timer may fire a little early; the court is promised the full pause.
QCoro::Task<> pause(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

// The report of service: owns everything it needs, and its connections have no owner, so
// nothing the office does afterwards (a release, even its destruction) reaches it. At most two
// attempts, the second after the delay.
QCoro::Task<> deliverReport(QNetworkRequest request, QByteArray body, std::chrono::milliseconds retryDelay)
{
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const auto answer = co_await CourtExchange::send(nullptr, request, "POST", body);
        if (answer.kind == CourtAnswer::Kind::Http && answer.status >= 200 && answer.status <= 299)
            co_return;
        if (attempt == 1)
            co_await pause(retryDelay);
        else
            qCWarning(lcCourt, "The report of service failed twice, the last time with %s; it is not sent again.",
                      answer.described().constData());
    }
}

} // namespace

WarrantOffice::WarrantOffice(TokenStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_baseURL(courtBaseURL())
{
    // A store that answers at once (the private file) has set the token before this returns.
    if (m_store)
        loadToken();
}

WarrantOffice::~WarrantOffice()
{
    // Claims and fetches still waiting end with no answer, as their connections are the office's,
    // and find the office gone when they resume.
    m_closing = true;
    wakeLoadWaiters();
}

QUrl WarrantOffice::courtBaseURL()
{
    return CourtAddress::configuredBaseURL();
}

void WarrantOffice::setBaseURL(const QUrl &url)
{
    m_baseURL = url;
}

void WarrantOffice::setTimeouts(const Timeouts &timeouts)
{
    m_timeouts = timeouts;
}

QString WarrantOffice::tidy(const QString &code)
{
    // toUpper applies the full mapping (ß becomes SS, ﬁ becomes FI) before anything is dropped.
    const auto upper = code.toUpper();
    QString tidied;
    for (const QChar c : upper) {
        if (tidied.size() == 5)
            break;
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            tidied.append(c);
    }
    return tidied;
}

std::optional<QNetworkRequest> WarrantOffice::courtRequest(const QString &path, std::chrono::milliseconds timeout) const
{
    const auto url = CourtAddress::endpoint(m_baseURL, path);
    if (!url) {
        // The address is left out: a base URL may carry a user name and password.
        qCWarning(lcCourt, "Nothing was sent to %s: the court's address is not an https one, nor this machine's.",
                  qUtf8Printable(path));
        return std::nullopt;
    }
    QNetworkRequest request(*url);
    // The court's connection follows no redirect and keeps no cache: the token never travels
    // to an address the office did not choose, and every fetch asks the court itself.
    request.setTransferTimeout(int(timeout.count()));
    return request;
}

bool WarrantOffice::closed(const QPointer<WarrantOffice> &office)
{
    return !office || office->m_closing;
}

QCoro::Task<> WarrantOffice::loadToken()
{
    QPointer<WarrantOffice> self(this);
    const auto generation = m_tokenGeneration;
    ++m_loading;
    auto token = co_await m_store->read();
    if (!self)
        co_return;
    --m_loading;
    if (!m_closing && m_tokenGeneration == generation)
        setToken(std::move(token));
    if (m_loading > 0)
        co_return;
    wakeLoadWaiters();
    if (self)
        Q_EMIT tokenRead();
}

void WarrantOffice::wakeLoadWaiters()
{
    const auto waiting = std::exchange(m_loadWaiters, {});
    for (const auto handle : waiting)
        handle.resume();
}

QCoro::Task<> WarrantOffice::refresh()
{
    QPointer<WarrantOffice> self(this);
    co_await TokenLoaded{this};
    if (closed(self))
        co_return;
    if (!m_token) {
        setStanding(std::nullopt);
        co_return;
    }
    auto request = courtRequest(fetchPath, m_timeouts.fetch);
    if (!request)
        co_return;
    const auto sentToken = *m_token;
    request->setRawHeader(tokenHeader, sentToken.toUtf8());

    const auto answer = co_await CourtExchange::send(this, *request, "GET");
    if (!closed(self) && m_token == sentToken && answer.kind != CourtAnswer::Kind::Http)
        qCWarning(lcCourt, "Fetching the warrant failed with %s; the standing warrant stays as it was.",
                  answer.described().constData());
    // An answer about a token the office no longer holds says nothing about the present pairing.
    if (closed(self) || m_token != sentToken || answer.kind != CourtAnswer::Kind::Http)
        co_return;
    if (answer.status == 200) {
        const auto envelope = WarrantEnvelope::decode(answer.body);
        if (!envelope) {
            qCWarning(lcCourt, "The court answered the warrant fetch wrongly: its body holds no warrant.");
            co_return;
        }
        const auto &warrant = envelope->warrant;
        setStanding(warrant && warrant->servedAt <= 0 ? warrant : std::nullopt);
    } else if (answer.status == 401) {
        qCWarning(lcCourt, "The court no longer knows this office's token (status 401); the pairing is released.");
        release();
        setFault(faultForgotten);
    } else {
        qCWarning(lcCourt, "The warrant fetch was answered with status %d; the standing warrant stays as it was.",
                  answer.status);
    }
}

QCoro::Task<> WarrantOffice::swear(QString code)
{
    if (m_swearing)
        co_return;
    const auto tidied = tidy(code);
    if (tidied.size() != 5) {
        setFault(faultFive);
        co_return;
    }
    setSwearing(true);
    setFault(std::nullopt);

    QPointer<WarrantOffice> self(this);
    CourtAnswer answer;
    if (auto request = courtRequest(claimPath, m_timeouts.claim)) {
        request->setRawHeader(typeHeader, jsonType);
        answer = co_await CourtExchange::send(this, *request, "POST", CourtExchange::oneKeyBody(QStringLiteral("code"), tidied));
        if (closed(self))
            co_return;
    }
    co_await settleClaim(answer);
    if (closed(self))
        co_return;
    setSwearing(false);
}

QCoro::Task<> WarrantOffice::settleClaim(CourtAnswer answer)
{
    switch (answer.kind) {
    case CourtAnswer::Kind::NoAnswer:
        qCWarning(lcCourt, "The claim of a code failed: the court did not answer (%s).",
                  answer.reason.isEmpty() ? "no reason given" : answer.reason.constData());
        setFault(faultNoAnswer);
        co_return;
    case CourtAnswer::Kind::Untrusted:
        qCWarning(lcCourt, "The claim of a code failed: the court's certificate was not trusted (%s); nothing was sent.",
                  answer.reason.constData());
        setFault(faultUntrusted);
        co_return;
    case CourtAnswer::Kind::NotHttp:
        qCWarning(lcCourt, "The claim of a code failed: the court's answer is not HTTP%s%s%s.",
                  answer.reason.isEmpty() ? "" : " (", answer.reason.constData(), answer.reason.isEmpty() ? "" : ")");
        setFault(faultRefused);
        co_return;
    case CourtAnswer::Kind::Http:
        break;
    }
    if (answer.status == 200) {
        const auto oath = OathAnswer::decode(answer.body);
        // The token goes out as a header value on every later request: one that a header cannot
        // carry as it is (a line break would add headers of the court's choosing) is a wrong answer.
        if (!oath || !CourtToken::isWellFormed(oath->token)) {
            qCWarning(lcCourt, "The court answered the claim wrongly: %s.",
                      oath ? "the token it granted could not be sent as a header" : "its body holds no token");
            setFault(faultWrongly);
            co_return;
        }
        // Sworn only once the token is kept: otherwise the office would show a pairing that is
        // gone at the next launch.
        if (m_store) {
            QPointer<WarrantOffice> self(this);
            const bool kept = co_await m_store->write(oath->token);
            if (closed(self))
                co_return;
            if (!kept) {
                qCWarning(lcCourt, "The court granted a token that could be kept nowhere; the office stays unsworn.");
                setFault(faultNotKept);
                co_return;
            }
        }
        setToken(oath->token);
        setFault(std::nullopt);
        co_await refresh();
    } else if (answer.status == 404) {
        setFault(faultUnknownCode);
    } else if (answer.status == 429) {
        setFault(faultTooMany);
    } else {
        qCWarning(lcCourt, "The court refused the claim of a code with status %d.", answer.status);
        setFault(faultRefused);
    }
}

void WarrantOffice::reportServed(int struck)
{
    setStanding(std::nullopt);
    if (!m_token)
        return;
    auto request = courtRequest(servedPath, m_timeouts.report);
    if (!request)
        return;
    request->setRawHeader(typeHeader, jsonType);
    request->setRawHeader(tokenHeader, m_token->toUtf8());
    auto body = CourtExchange::oneKeyBody(QStringLiteral("struck"), std::max(struck, 0));
    if (body.isEmpty())
        body = QByteArrayLiteral(R"({"struck":0})");
    // Detached on purpose: the run is over and nobody waits for the court's receipt.
    deliverReport(*request, body, m_timeouts.reportRetryDelay);
}

void WarrantOffice::release()
{
    setToken(std::nullopt);
    setStanding(std::nullopt);
    setFault(std::nullopt);
    if (m_store)
        m_store->remove();
}

void WarrantOffice::restoreAfterDemonstration()
{
    // The invented token stays only until the store answers; no fetch goes out before that.
    if (m_store)
        loadToken();
    else
        setToken(std::nullopt);
    setStanding(std::nullopt);
    setFault(std::nullopt);
    startRefresh();
}

TokenStore *WarrantOffice::setStore(TokenStore *store)
{
    return std::exchange(m_store, store);
}

void WarrantOffice::swearCode(const QString &code)
{
    swear(code);
}

void WarrantOffice::startRefresh()
{
    refresh();
}

void WarrantOffice::setToken(std::optional<QString> token)
{
    ++m_tokenGeneration;
    if (token && !CourtToken::isWellFormed(*token))
        token.reset();
    if (m_token == token)
        return;
    m_token = std::move(token);
    Q_EMIT tokenChanged();
}

void WarrantOffice::setStanding(std::optional<Warrant> standing)
{
    if (sameWarrant(m_standing, standing))
        return;
    m_standing = std::move(standing);
    Q_EMIT standingChanged();
}

void WarrantOffice::setFault(std::optional<QString> fault)
{
    if (m_fault == fault)
        return;
    m_fault = std::move(fault);
    Q_EMIT faultChanged();
}

void WarrantOffice::setSwearing(bool swearing)
{
    if (m_swearing == swearing)
        return;
    m_swearing = swearing;
    Q_EMIT swearingChanged();
}
