#pragma once

namespace zorva::deskwork {
// Makes this library's windows known to the runtime.
void registerForms();
}
