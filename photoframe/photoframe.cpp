/*
 * Registers the countdown splash and the viewer window types with the runtime.
 */
#include "photoframe.h"
#include "splash.h"
#include "viewer.h"

namespace zorva::photoframe {

void registerForms()
{
    rt().add<Form1>();
    rt().add<Form2>();
}

} // namespace zorva::photoframe
