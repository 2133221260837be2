#pragma once
// Pictures of the newer kinds written by the real tools from Debian's
// archive (cwebp, webpmux, img2webp, heif-enc, ImageMagick's convert,
// tiffcp, tiffset), from a PNG drawn here.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace toolpictures {

// Quarters as stored: red top left, blue top right, green bottom left, white
// bottom right.
inline const QColor quarterColours[4] = {QColor(230, 20, 20), QColor(20, 20, 230), QColor(20, 170, 20), QColor(250, 250, 250)};

inline QImage quarters(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, quarterColours[(y >= h / 2) * 2 + (x >= w / 2)]);
    return img;
}

// The first of the programs that is missing, or empty.
inline QString missingTool(const QStringList& programs)
{
    for (const QString& p : programs)
        if (QStandardPaths::findExecutable(p).isEmpty())
            return p;
    return {};
}

// Runs a tool in `dir`; its error output on failure, empty on success.
inline QString run(const QString& dir, const QString& program, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + " " + args.join(' ') + ": " + QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

} // namespace toolpictures
