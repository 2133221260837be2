#pragma once
#include "platform/statements/services.h"
#include "platform/runtime/runtime.h"

#include <functional>
#include <vector>

namespace zorva::random {

// One deliverable as its main starts it: title and version, then the forms
// it registers and the start-up form it shows.
struct Program {
    const char* name;
    AppInfo info;
    std::function<void()> start;
};

const std::vector<Program>& programs();
const Program* findProgram(const QString& name);

} // namespace zorva::random
