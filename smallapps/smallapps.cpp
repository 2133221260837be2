#include "smallapps.h"
#include "platform/zorva.h"

namespace zorva::smallapps {

void registerForms()
{
}

} // namespace zorva::smallapps
