#pragma once

namespace zorva::smallapps {
// Makes this library's windows known to the runtime.
void registerForms();
}
