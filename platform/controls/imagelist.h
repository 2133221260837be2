#pragma once
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>

namespace zorva {

// Image list: pictures of one size for other controls (a toolbar's buttons),
// numbered from 1 in the order they were added. Never shown itself.
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject* parent = nullptr, QSize size = QSize(16, 16));
    QSize imageSize() const { return m_size; }
    // Adds one of our images, scaled to the list's size; returns its index.
    int add(const QString& resource);
    int add(const QPixmap& picture);
    int count() const { return int(m_images.size()); }
    // The image at a 1-based index; a null pixmap outside the list.
    QPixmap image(int index) const;
private:
    QSize m_size;
    QList<QPixmap> m_images;
};

} // namespace zorva
