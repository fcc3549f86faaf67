#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Where the office may talk to the court: an https court, or one on this machine's loopback
// (tests and local courts). Anything else counts as a court that does not answer, so the token
// never travels in the clear and no request leaves the machine for an address we did not choose.
namespace CourtAddress {

// The built-in court, used unless AXWRIGHT_COURT_URL names another.
inline constexpr auto defaultBaseURL = "https://court.cantorex.app";

// AXWRIGHT_COURT_URL when set and not empty, else the built-in court.
[[nodiscard]] QUrl configuredBaseURL();

// True for a host (as QUrl hands it back) of this machine's loopback: 127.0.0.0/8, ::1 or "localhost".
[[nodiscard]] bool isLoopbackHost(const QString &host);

// True for an https URL with a host, or an http or https URL whose host is 127.0.0.0/8, ::1 or
// "localhost". False for everything else, including URLs that do not parse.
[[nodiscard]] bool isPermitted(const QUrl &base);

// The base followed by path (which starts with "/"), when the base is permitted and the joined
// text is a valid absolute URL; none otherwise.
[[nodiscard]] std::optional<QUrl> endpoint(const QUrl &base, const QString &path);

} // namespace CourtAddress
