#include "deskwork.h"
#include "platform/zorva.h"

namespace zorva::deskwork {

void registerForms()
{
}

} // namespace zorva::deskwork
