/*
 * Registers Deskwork's three windows, Form12, Form13 and Form18, with the runtime.
 */
#include "deskwork.h"
#include "sketch.h"
#include "start.h"
#include "word.h"

namespace zorva::deskwork {

void registerForms()
{
    rt().add<Form12>();
    rt().add<Form13>();
    rt().add<Form18>();
}

} // namespace zorva::deskwork
