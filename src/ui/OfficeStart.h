#pragma once

#include <functional>

class QQmlApplicationEngine;
class SingleInstance;

// How the office starts, from the command line to its window. main() is run(); the start-up
// benchmark runs the same, watching the engine for the first frame.
namespace OfficeStart {

// The names the desktop knows the office by.
void nameApplication();
// The look that is the same in every appearance of the desktop: plain controls, the dark palette.
void setLook();
// Answers --help and --version, hands a later launch to the running office, else opens the window
// and runs until it is closed. watch, when given, sees the engine and the office's single instance
// before the window is loaded.
int run(int argc, char *argv[], const std::function<void(QQmlApplicationEngine &, SingleInstance &)> &watch = {});

} // namespace OfficeStart
