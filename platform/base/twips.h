#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

namespace zorva {

// Places and sizes are declared in twips; 15 twips make one logical pixel.
constexpr int TwipsPerPixel = 15;

constexpr int px(int twips) { return twips >= 0 ? (twips + 7) / TwipsPerPixel : -((-twips + 7) / TwipsPerPixel); }
constexpr int twips(int pixels) { return pixels * TwipsPerPixel; }

// A declared rectangle: left, top, width, height in twips.
struct Twips {
    int left = 0, top = 0, width = 0, height = 0;
    QRect pixels() const { return QRect(px(left), px(top), px(width), px(height)); }
};

} // namespace zorva
