#pragma once
#include <QString>

namespace zorva {

// Makes sure a text file of this name exists in the current directory and
// closes it again. A missing file is created empty; an existing one keeps
// its contents, since nothing is ever written into it. Returns false, with
// the reason in *why, when the file cannot be opened for writing (a
// read-only folder or file; a folder, FIFO or device of that name; a link
// to nowhere, which never gets a file made where it points). Never blocks.
bool createTextFile(const QString& relativeName, QString* why = nullptr);

// The name (without its folder) of the file at this path when it exists,
// else empty text. Only ordinary files count: a folder, a device or a FIFO
// gives empty text. "\\" separates folders here as on Windows, since callers
// join paths the Windows way. Nothing is opened.
QString findFile(const QString& path);

// A path joined the Windows way ("\\" between folders) as this host writes it;
// find file looks for this name.
QString hostPath(const QString& path);

} // namespace zorva
