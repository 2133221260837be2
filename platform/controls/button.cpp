/*
 * CommandButton is a push button that forwards each click as its own Click signal and paints
 * itself. The style draws only the bevel. The button then draws the caption itself, wrapped and
 * centred, and puts the picture, if the button is graphical and has one, at the top above it. When
 * a caption does not fit, the picture shrinks to make room. declare sets the caption and the
 * picture from a declaration line's props.
 */
#include "platform/controls/button.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace zorva {

CommandButton::CommandButton(QWidget* parent) : QPushButton(parent)
{
    // StrongFocus lets the button take focus from both Tab and a mouse click.
    setFocusPolicy(Qt::StrongFocus);
    // Auto-default is off, so gaining focus in a dialog never makes this the default button.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &CommandButton::Click);
}

void CommandButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Text and icon are removed so that the style paints only the bevel, and the caption is
    // painted below with this class's own flags.
    opt.text.clear();
    opt.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);

    QRect r = rect().adjusted(4, 3, -4, -3);
    // A pressed button shifts its contents one pixel down and to the right.
    if (isDown())
        r.translate(1, 1);
    const int v = (m_graphical && !m_picture.isNull()) ? Qt::AlignTop : Qt::AlignVCenter;
    int flags = Qt::AlignHCenter | v | Qt::TextWordWrap | Qt::TextShowMnemonic;
    // Mnemonic underlines are hidden whenever the style says not to show them.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this))
        flags |= Qt::TextHideMnemonic;
    // A word wider than a narrow button breaks between its letters rather
    // than being cut off at both sides.
    if (fontMetrics().boundingRect(QRect(0, 0, r.width(), 0xFFFF), flags, text()).width() > r.width())
        flags = (flags & ~Qt::TextWordWrap) | Qt::TextWrapAnywhere;
    if (m_graphical && !m_picture.isNull()) {
        // The device-independent size keeps a high-density pixmap from being drawn at twice its
        // size.
        QSize ps = m_picture.deviceIndependentSize().toSize();
        // A caption that would not fit below the picture keeps its room; the picture shrinks instead.
        const int textHeight = text().isEmpty() ? 0 : fontMetrics().boundingRect(r, flags, text()).height();
        const int room = r.height() - textHeight - 2;
        // If the caption leaves no room at all, the picture is drawn at its natural size.
        // Otherwise, with 20 pixels of room, a 32 × 32 picture becomes 20 × 20.
        if (ps.height() > room && room > 0) {
            ps = ps.scaled(ps.width(), room, Qt::KeepAspectRatio);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
        }
        p.drawPixmap(QRect(QPoint(r.left() + (r.width() - ps.width()) / 2, r.top()), ps), m_picture);
        // The caption starts 2 pixels below the picture.
        r.setTop(r.top() + ps.height() + 2);
    }
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(r, flags, text());
    if (hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        fr.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
}

void CommandButton::declare(const QString& caption, const Props& props)
{
    setCaption(caption);
    // A declared picture makes the button graphical even when the graphical prop is false.
    setGraphical(props.graphical || !props.picture.isEmpty());
    if (!props.picture.isEmpty())
        setPicture(loadImage(props.picture, props.mask));
}

} // namespace zorva
