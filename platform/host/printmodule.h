#pragma once
#include "platform/host/host.h"

namespace zorva {

// Printing lives in a module of its own (zorva-print.so, beside the
// platform library), loaded at the first print, so that no program loads
// Qt Print Support before it prints.

// What the module did with a job: what to tell the user, if anything.
struct PrintOutcome {
    int style = MsgOk;   // MsgOk: nothing to say
    QString message;
};

// The module's one entry point: prints the job on the default printer, or
// keeps it as a PDF file in the documents folder where there is none.
using PrintEntry = void (*)(const PrintJob& job, const QString& title, PrintOutcome* outcome);
inline constexpr char printEntryName[] = "zorva_print";

// Where the module is looked for; tests point it elsewhere.
QString printModulePath();
void setPrintModulePath(const QString& path);

// Prints through the module; where it cannot be loaded, says why instead.
PrintOutcome printThroughModule(const PrintJob& job, const QString& title);

} // namespace zorva
