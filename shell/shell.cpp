#include "shell.h"
#include "desktop.h"
#include "splash.h"

namespace zorva::shell {

void registerForms()
{
    rt().add<Form5>();
    rt().add<Form11>();
}

} // namespace zorva::shell
