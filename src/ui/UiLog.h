#pragma once

#include <QLoggingCategory>

// The screens' side's log, "axwright.ui": an office that cannot take its place as the only one.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
