#pragma once
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QToolButton>

namespace zorva {

class ImageList;

// One button of a toolbar: a Key to tell it by, a picture from the toolbar's
// image list and, as its second text, a tool tip.
class ToolButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QString Key READ key)
public:
    ToolButton(const QString& key, int image, QWidget* parent);
    QString key() const { return m_key; }
    int image() const { return m_image; }
private:
    QString m_key;
    int m_image;
};

// Toolbar: a row of picture buttons from the left, numbered from 1. A click
// raises ButtonClick with the button; other controls may lie in it.
class ToolBar : public QFrame {
    Q_OBJECT
public:
    explicit ToolBar(QWidget* parent = nullptr);
    void setImageList(ImageList* images);
    ToolButton* addButton(const QString& key, int image, const QString& toolTip = {});
    int count() const { return int(m_buttons.size()); }
    ToolButton* button(int index) const { return m_buttons.value(index - 1); }
    ToolButton* button(const QString& key) const;
    // Repaints the toolbar at once.
    void refresh();
signals:
    void ButtonClick(zorva::ToolButton* button);
private:
    void place();
    QPointer<ImageList> m_images;
    QList<ToolButton*> m_buttons;
};

// Align top: the control keeps its place and height, and its width follows
// its container's.
void alignTop(QWidget* control);

} // namespace zorva
