#pragma once
#include "platform/base/color.h"

#include <QString>
#include <QStringList>
#include <Qt>
#include <optional>

namespace zorva {

enum class Pointer {
    Default,
    Arrow,
    Custom,
    CustomNoImage
};
enum class ScrollBars {
    None,
    Horizontal,
    Vertical,
    Both
};

struct Font {
    QString face = QStringLiteral("MS Sans Serif");
    double points = 8.25;
    bool bold = false;
    bool italic = false;
};
inline Font bold(double points) { return Font{QStringLiteral("MS Sans Serif"), points, true}; }
inline Font sansSerif(double points) { return Font{QStringLiteral("MS Sans Serif"), points, false}; }

// The properties a declaration line may set; each control uses those that apply to it.
struct Props {
    std::optional<Color> back;
    std::optional<Color> fore;
    std::optional<Font> font;
    bool visible = true;
    bool enabled = true;
    bool border = true;
    QString picture;                 // resource path of an image
    std::optional<Color> mask;       // pixels of this colour in the picture are transparent
    bool graphical = false;          // command button: picture above caption, own background
    bool multiLine = false;
    ScrollBars scrollBars = ScrollBars::None;
    int maxLength = 0;               // 0: no limit
    bool autoSize = false;
    Pointer pointer = Pointer::Default;
    QStringList items;
    bool sorted = false;
    bool dropDownList = false;       // combo box without an editable text field
    Qt::Alignment align = Qt::AlignLeft;
};

} // namespace zorva
