/*
 * Keeps pictures scaled to one size and hands them out by 1-based index.
 */
#include "platform/controls/imagelist.h"
#include "platform/controls/properties.h"

namespace zorva {

ImageList::ImageList(QObject* parent, QSize size) : QObject(parent), m_size(size) {}

int ImageList::add(const QString& resource)
{
    return add(loadImage(resource));
}

int ImageList::add(const QPixmap& picture)
{
    QPixmap p = picture;
    // A null picture is stored unscaled, so a failed load still takes the next index.
    if (!p.isNull() && p.size() != m_size)
        p = p.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_images << p;
    return count();
}

QPixmap ImageList::image(int index) const
{
    // Index 0, negatives and anything past count give a null pixmap.
    return index >= 1 && index <= count() ? m_images.at(index - 1) : QPixmap();
}

} // namespace zorva
