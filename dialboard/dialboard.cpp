/*
 * Registers the Dialboard settings window and ZorvaFX with the runtime.
 */
#include "dialboard.h"
#include "effects.h"
#include "settings.h"

namespace zorva::dialboard {

void registerForms()
{
    rt().add<Form0>();
    rt().add<Form9>();
}

} // namespace zorva::dialboard
