#pragma once

#include <QLoggingCategory>

// The demonstration's log, "axwright.demo": a setting it cannot use. Capture runs print only their own line.
Q_DECLARE_LOGGING_CATEGORY(lcDemo)
