#pragma once
#include "platform/host/services.h"

#include <functional>

namespace zorva {

// The look and fonts of the suite: the classic Windows style in the suite's
// light grey, and the declared faces mapped to faces with the same metrics.
void applySuiteLook();

// Runs a deliverable: checks for a display, sets up the application and the
// real host, calls start (which registers the program's forms and shows its
// start-up form), then delivers events until the program ends.
int runProgram(int argc, char** argv, const AppInfo& info, const std::function<void()>& start);

} // namespace zorva
