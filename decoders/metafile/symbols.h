#pragma once
// Text in the symbol faces (Symbol, Wingdings 1 to 3, Webdings): their
// codes, as 8-bit characters or in the private range at 0xF020, turned into
// the Unicode characters they show, to draw in a face that has them.
#include <QString>

#include <vector>

namespace zorva::codecs::metafile {

// Whether `face` is one whose codes are turned.
bool symbolFace(const QString& face);
// `str` as `face` shows it; `dx`, the advance after each character, kept
// in step where a character becomes two (a pair of surrogates).
QString symbolText(const QString& face, const QString& str, std::vector<double>* dx);

} // namespace zorva::codecs::metafile
