#include "dialboard.h"
#include "platform/zorva.h"

namespace zorva::dialboard {

void registerForms()
{
}

} // namespace zorva::dialboard
