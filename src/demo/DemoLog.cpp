#include "demo/DemoLog.h"

// Warnings and notes show by default; debug messages only when QT_LOGGING_RULES asks for them.
Q_LOGGING_CATEGORY(lcDemo, "axwright.demo", QtInfoMsg)
