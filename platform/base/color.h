#pragma once
#include <QColor>
#include <cstdint>

namespace zorva {

// Colour values as the forms declare them: 0x00BBGGRR, blue in the high byte.
using Color = std::uint32_t;

constexpr Color LightGrey = 0x00E0E0E0;
constexpr Color Silver = 0x00C0C0C0;
constexpr Color White = 0x00FFFFFF;
constexpr Color Blue = 0x00FF0000;
constexpr Color Red = 0x000000FF;
constexpr Color Green = 0x0000FF00;
constexpr Color Yellow = 0x0000FFFF;
constexpr Color Navy = 0x00800000;
constexpr Color MediumBlue = 0x00C00000;
constexpr Color Black = 0x00000000;

inline QColor toQColor(Color c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
inline Color fromQColor(const QColor& q) { return Color(q.red()) | (Color(q.green()) << 8) | (Color(q.blue()) << 16); }

} // namespace zorva
