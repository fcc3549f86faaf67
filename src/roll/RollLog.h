#pragma once

#include <QLoggingCategory>

// The Mortuary Roll's log, "axwright.roll": a disposition that cannot be appended.
Q_DECLARE_LOGGING_CATEGORY(lcRoll)
