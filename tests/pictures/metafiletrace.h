#pragma once
// The metafile player's trace of one drawing, for tests that link the player.
#include "decoders/metafile/metafile.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>

// The trace of drawing `file` at 200 x 100, a line for each record.
inline QStringList traced(const QByteArray& file, bool wmf)
{
    using namespace zorva::codecs;
    std::FILE* out = std::tmpfile();
    if (!out)
        return {};
    traceMetafiles(out);
    const Bytes b{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())};
    if (wmf)
        decodeWmf(b, 200, 100);
    else
        decodeEmf(b, 200, 100);
    traceMetafiles(nullptr);
    std::rewind(out);
    QByteArray text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;)
        text.append(buf, qsizetype(n));
    std::fclose(out);
    return QString::fromLatin1(text).split(u'\n', Qt::SkipEmptyParts);
}
