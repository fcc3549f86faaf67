#pragma once

#include <QLoggingCategory>

// The Music bridge's log, "axwright.music": a script that will not compile, answers of the wrong shape.
Q_DECLARE_LOGGING_CATEGORY(lcMusic)
