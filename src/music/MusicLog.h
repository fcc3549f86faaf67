#pragma once

#include <QLoggingCategory>

// The libraries' log, "axwright.music": a worker still busy when its host goes, a playlist left unrewritten.
Q_DECLARE_LOGGING_CATEGORY(lcMusic)
