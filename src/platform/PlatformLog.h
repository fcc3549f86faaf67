#pragma once

#include <QLoggingCategory>

// The desktop seams' log, "axwright.platform": a URL, file or application the desktop would not open.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
