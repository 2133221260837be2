// The browser module's one entry point, looked up by Homescape when the
// browser window is first shown.
#include "browser.h"

extern "C" Q_DECL_EXPORT zorva::Form* zorva_browser_form(QString* why)
{
    const QString problem = zorva::WebBrowser::engineProblem();
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return nullptr;
    }
    return new zorva::shell::frmBrowser;
}
