#pragma once

namespace zorva::photoframe {
// Makes this library's windows known to the runtime.
void registerForms();
}
