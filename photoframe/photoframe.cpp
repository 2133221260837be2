#include "photoframe.h"
#include "platform/zorva.h"

namespace zorva::photoframe {

void registerForms()
{
}

} // namespace zorva::photoframe
