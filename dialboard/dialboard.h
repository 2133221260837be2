#pragma once

namespace zorva::dialboard {
// Makes this library's windows known to the runtime.
void registerForms();
}
