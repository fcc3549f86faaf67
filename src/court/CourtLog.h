#pragma once

#include <QLoggingCategory>

// The court link's log, "axwright.court": reports, claims and fetches that fail, a token store that
// falls back to its file or refuses. A token is never written to it, nor any other secret.
Q_DECLARE_LOGGING_CATEGORY(lcCourt)
