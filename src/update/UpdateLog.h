#pragma once

#include <QLoggingCategory>

// The update check's log, "axwright.update": a check that fails, an offer that is refused.
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
