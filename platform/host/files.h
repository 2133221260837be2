#pragma once
#include <QString>

namespace zorva {

// Makes sure a text file of this name exists in the current directory and
// closes it again. A missing file is created empty; an existing one keeps
// its contents, since nothing is ever written into it. Returns false, with
// the reason in *why, when the file cannot be opened for writing (a
// read-only folder or file; a folder, FIFO or device of that name). Never
// blocks.
bool createTextFile(const QString& relativeName, QString* why = nullptr);

} // namespace zorva
