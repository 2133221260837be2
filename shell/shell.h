#pragma once

namespace zorva::shell {
// Makes Homescape's own windows known to the runtime.
void registerForms();
}
