/*
 * Adds the Form1 and Form7 window types to the runtime, one call each.
 */
#include "smallapps.h"
#include "machinfo.h"
#include "notejot.h"

namespace zorva::smallapps {

void registerForms()
{
    rt().add<Form1>();
    rt().add<Form7>();
}

} // namespace zorva::smallapps
