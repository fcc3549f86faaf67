#include "update/UpdateCheck.h"

#include "court/CourtAddress.h"
#include "court/CourtExchange.h"
#include "platform/Workspace.h"
#include "update/UpdateLog.h"
#include "update/UpdateStamp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

const auto manifestPath = QStringLiteral("/v1/axwright/latest");
constexpr double oneDay = 86400;
constexpr int manifestTimeoutMs = 15000;

} // namespace

std::optional<UpdateCheck::Manifest> UpdateCheck::Manifest::decode(const QByteArray &json)
{
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto object = document.object();
    const auto version = object.value(QLatin1String("version"));
    const auto url = object.value(QLatin1String("url"));
    const auto notes = object.value(QLatin1String("notes"));
    if (!version.isString() || !url.isString())
        return std::nullopt;
    Manifest manifest{version.toString(), url.toString(), std::nullopt};
    if (notes.isString())
        manifest.notes = notes.toString();
    else if (!notes.isUndefined() && !notes.isNull())
        return std::nullopt;
    return manifest;
}

UpdateCheck::UpdateCheck(QObject *parent)
    : QObject(parent)
    , m_baseURL(CourtAddress::configuredBaseURL())
{
}

UpdateCheck::~UpdateCheck()
{
    // A check still waiting ends with no answer, as its connection is the check's, and finds the
    // check gone when it resumes.
    m_closing = true;
}

QUrl UpdateCheck::endpoint() const
{
    return CourtAddress::endpoint(m_baseURL, manifestPath).value_or(QUrl());
}

void UpdateCheck::setBaseURL(const QUrl &url)
{
    m_baseURL = url;
}

void UpdateCheck::setRunningVersion(const QString &version)
{
    m_runningVersion = version;
}

void UpdateCheck::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void UpdateCheck::checkIfDue()
{
    const double now = m_clock ? m_clock() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    if (now - UpdateStamp::read() < oneDay)
        return;
    // Stored before asking, so that a check that fails also waits a day.
    UpdateStamp::write(now);
    runCheck();
}

QCoro::Task<> UpdateCheck::runCheck()
{
    QPointer<UpdateCheck> self(this);
    const auto manifest = co_await fetchManifest();
    if (!self || self->m_closing)
        co_return;
    if (manifest)
        self->consider(*manifest);
    Q_EMIT self->checkEnded();
}

QCoro::Task<std::optional<UpdateCheck::Manifest>> UpdateCheck::fetchManifest()
{
    const auto url = endpoint();
    if (url.isEmpty()) {
        qCWarning(lcUpdate, "The update check asked nobody: the address is not an https one, nor this machine's.");
        co_return std::nullopt;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(manifestTimeoutMs);
    // The transport never follows a redirect: a 3xx is an answer other than 200 and changes nothing.
    const QPointer<UpdateCheck> self(this);
    const auto answer = co_await CourtExchange::send(this, request, "GET");
    if (!answer.isHttp(200)) {
        // A check ended by the office's own going is no failure to speak of.
        if (self && !self->m_closing)
            qCWarning(lcUpdate, "The update check failed with %s.", answer.described().constData());
        co_return std::nullopt;
    }
    auto manifest = Manifest::decode(answer.body);
    if (!manifest)
        qCWarning(lcUpdate, "The update check failed: the manifest could not be read.");
    co_return manifest;
}

void UpdateCheck::consider(const Manifest &manifest)
{
    const auto running = m_runningVersion.value_or(QCoreApplication::applicationVersion());
    if (manifest.version.isEmpty() || manifest.version == running)
        return;
    if (!offerablePage(manifest.url)) {
        qCWarning(lcUpdate, "Version %s is not offered: its page is not a secure page on a named host.",
                  qUtf8Printable(manifest.version));
        return;
    }
    // Only ever set: a newer offer replaces an older one, and nothing takes an offer back.
    if (m_available && m_available->version == manifest.version && m_available->url == manifest.url
        && m_available->notes == manifest.notes)
        return;
    m_available = manifest;
    Q_EMIT availableChanged();
}

void UpdateCheck::fetch()
{
    if (!m_available)
        return;
    const QUrl page(m_available->url, QUrl::StrictMode);
    if (page.isValid())
        Workspace::instance().openURL(page);
}

bool UpdateCheck::offerablePage(const QString &url)
{
    // Only a secure page on a named host goes to the browser. "https:evil" and "https:///etc/passwd"
    // parse with the right scheme but name no host, and a user name before the host only serves
    // to make another host look like ours.
    const QUrl page(url, QUrl::StrictMode);
    return page.isValid() && page.scheme() == QLatin1String("https") && !page.host().isEmpty()
        && page.userInfo().isEmpty();
}
