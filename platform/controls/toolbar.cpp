/*
 * Lays out picture buttons in a row on a frame and lets a control's width follow its container's.
 * addButton and setImageList both call place(), which sizes every button to the current image size
 * plus margins and sets their positions and icons from the image list. ButtonClick carries the
 * clicked button itself. alignTop attaches a FollowWidth filter to the control's parent.
 */
#include "platform/controls/toolbar.h"
#include "platform/controls/imagelist.h"

#include <QEvent>
#include <QIcon>

namespace zorva {

namespace {
// A button is its picture with a raised edge around it, as the era drew them.
constexpr int ButtonMarginX = 7, ButtonMarginY = 6, FirstButtonLeft = 2, ButtonTop = 2;

// Owned by the control, so it is destroyed with it; it watches the container's resizes and changes
// only the control's width.
class FollowWidth : public QObject {
public:
    FollowWidth(QWidget* control) : QObject(control), m_control(control) { control->parentWidget()->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_control->parentWidget() && e->type() == QEvent::Resize)
            m_control->resize(m_control->parentWidget()->width(), m_control->height());
        // Returning false lets the container handle its own resize as usual.
        return false;
    }
private:
    QWidget* m_control;
};
} // namespace

ToolButton::ToolButton(const QString& key, int image, QWidget* parent)
    : QToolButton(parent), m_key(key), m_image(image)
{
    setObjectName(key);
    setAccessibleName(key);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

ToolBar::ToolBar(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("toolbar"));
}

void ToolBar::setImageList(ImageList* images)
{
    m_images = images;
    place();
}

ToolButton* ToolBar::addButton(const QString& key, int image, const QString& toolTip)
{
    auto* b = new ToolButton(key, image, this);
    b->setToolTip(toolTip);
    m_buttons << b;
    connect(b, &QToolButton::clicked, this, [this, b] { emit ButtonClick(b); });
    place();
    b->show();
    return b;
}

ToolButton* ToolBar::button(const QString& key) const
{
    for (ToolButton* b : m_buttons)
        if (b->key() == key)
            return b;
    return nullptr;
}

void ToolBar::place()
{
    // With no image list the buttons are laid out for 16x16 pictures. For example, 16x16 images
    // give 23x22 buttons, with the first at x=2 and the second at x=25.
    const QSize image = m_images ? m_images->imageSize() : QSize(16, 16);
    const QSize size = image + QSize(ButtonMarginX, ButtonMarginY);
    int x = FirstButtonLeft;
    for (ToolButton* b : m_buttons) {
        b->setIconSize(image);
        // Without an image list a button gets no new icon.
        if (m_images)
            b->setIcon(QIcon(m_images->image(b->image())));
        b->setGeometry(x, ButtonTop, size.width(), size.height());
        x += size.width();
    }
}

void ToolBar::refresh()
{
    repaint();
}

void alignTop(QWidget* control)
{
    // A control without a container is left as it is, and no filter is installed.
    if (!control->parentWidget())
        return;
    new FollowWidth(control);
    control->resize(control->parentWidget()->width(), control->height());
}

} // namespace zorva
