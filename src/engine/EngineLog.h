#pragma once

#include <QLoggingCategory>

// The engine's log, "axwright.engine": reads that fail, strikes that are stayed, rolls not written.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
