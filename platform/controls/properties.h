#pragma once
#include "platform/base/color.h"
#include "platform/base/props.h"
#include "platform/base/twips.h"

#include <QCursor>
#include <QByteArrayView>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <optional>

namespace zorva {

// Colours and fonts for any control, kept as the properties BackColor and ForeColor.
void setBackColor(QWidget* w, Color c);
void setForeColor(QWidget* w, Color c);
Color backColor(const QWidget* w);
Color foreColor(const QWidget* w);
QFont toQFont(const Font& f);
void setControlFont(QWidget* w, const Font& f);
void setPointer(QWidget* w, Pointer p);
QCursor suitePointer();
// Loads one of our images; a missing resource gives a null pixmap.
QPixmap loadImage(const QString& resource, std::optional<Color> mask = {});
// A picture the build stored decoded (cmake/tools/pixels.cpp); a null image
// if the bytes are not one. The image reads the bytes in place when they are
// aligned for it, so they must outlive it (built-in resources do).
QImage imageFromPixels(QByteArrayView bytes);
// A caption without its access-key marks ("&&" stays one "&").
QString withoutAccessKey(const QString& caption);

} // namespace zorva
