#include "shell.h"
#include "desktop.h"
#include "filecopy.h"
#include "folders.h"
#include "shutdown.h"
#include "splash.h"

namespace zorva::shell {

void registerForms()
{
    rt().add<Form5>();
    rt().add<Form11>();
    rt().add<Form3>();
    rt().add<Form4>();
    rt().add<FrmTrash>();
    rt().add<Form14>();
    rt().add<Frmapps>();
    rt().add<Form2>();
    rt().add<frmcopy>();
}

} // namespace zorva::shell
