#pragma once
#include <QString>

namespace zorva {
class Form;
}

namespace zorva::shell {

// The browser window and its engine live in a module of their own, loaded
// the first time the window is shown, so that Homescape pays nothing for
// the engine until then. Makes "frmBrowser" known to the runtime.
void registerBrowser();

// Where the module is looked for: the suite's private library folder
// (lib/<architecture>/zorva) beside the program's bin folder.
QString browserModulePath();
void setBrowserModulePath(const QString& path);   // tests

// Builds the browser window from the module; tells the user and gives
// nullptr when the module or its engine cannot be loaded.
Form* loadBrowser();

} // namespace zorva::shell
