/*
 * Registers every shell window with the runtime, and sets one display environment variable before
 * the application starts.
 */
#include "shell.h"
#include "about.h"
#include "browserloader.h"
#include "cmdprompt.h"
#include "desktop.h"
#include "filecopy.h"
#include "folders.h"
#include "help.h"
#include "licence.h"
#include "printcenter.h"
#include "profiler.h"
#include "shutdown.h"
#include "splash.h"

namespace zorva::shell {

void registerForms()
{
    // The splash is added first, then the desktop, folders and tools. The browser's windows come
    // in through registerBrowser instead of add.
    rt().add<Form5>();
    rt().add<Form11>();
    rt().add<Form3>();
    rt().add<Form4>();
    rt().add<FrmTrash>();
    rt().add<Form14>();
    rt().add<Frmapps>();
    rt().add<Form2>();
    rt().add<Form6>();
    rt().add<frmAbout>();
    rt().add<Dialog>();
    registerBrowser();
    rt().add<frmcopy>();
    rt().add<frmcmd>();
    rt().add<frmprntcnr>();
    rt().add<Form8>();
}

} // namespace zorva::shell

namespace zorva::shell {

void paintForLongIdling()
{
    // A value the environment already has is kept; the variable is set to 1 only when it is unset.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

} // namespace zorva::shell
