/*
 * Takes the court's base URL from the environment or the built-in default and joins a path to it,
 * giving a URL only if it passes isPermitted both before and after the join.
 */
#include "court/CourtAddress.h"

#include <QHostAddress>

namespace CourtAddress {

QUrl configuredBaseURL()
{
    const auto configured = qEnvironmentVariable("AXWRIGHT_COURT_URL").trimmed();
    // StrictMode leaves a malformed setting invalid instead of mending it, so isPermitted refuses
    // it; the built-in court does not step in.
    return QUrl(configured.isEmpty() ? QString::fromLatin1(defaultBaseURL) : configured, QUrl::StrictMode);
}

bool isLoopbackHost(const QString &host)
{
    // QUrl hands hosts back lower-cased and IPv6 addresses without their brackets.
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool isPermitted(const QUrl &base)
{
    if (!base.isValid() || base.isRelative() || base.host().isEmpty())
        return false;
    const auto scheme = base.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(base.host());
}

std::optional<QUrl> endpoint(const QUrl &base, const QString &path)
{
    // A query or fragment on the base would swallow the path.
    if (!isPermitted(base) || base.hasQuery() || base.hasFragment())
        return std::nullopt;
    auto text = base.toString(QUrl::FullyEncoded);
    // The path brings its own slash: a base ending in "/api//" with path "/x" ends in "/api/x".
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl joined(text + path, QUrl::StrictMode);
    // Checked again because the path is joined as plain text: without its leading slash it could
    // run on into the host or port.
    if (!joined.isValid() || joined.isRelative() || !isPermitted(joined))
        return std::nullopt;
    return joined;
}

} // namespace CourtAddress
