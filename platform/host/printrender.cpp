#include "platform/host/printrender.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace zorva {

int renderPrintJob(const PrintJob& job, QPagedPaintDevice& device)
{
    QPainter p(&device);
    if (!p.isActive())
        return 0;
    const QRect page(0, 0, device.width(), device.height());
    int pages = 1;
    qreal y = 0;
    bool pageUsed = false;

    auto newPage = [&] {
        device.newPage();
        ++pages;
        y = 0;
        pageUsed = false;
    };

    for (const PrintItem& item : job) {
        if (item.kind == PrintItem::Kind::Image) {
            if (pageUsed)
                newPage();
            // Screen pixels are 1/96 inch; keep that size unless the page is
            // smaller. A grab on a high-density screen has more pixels per one.
            QSizeF size = item.image.deviceIndependentSize();
            const qreal scale = device.logicalDpiX() / 96.0;
            size *= scale;
            if (size.width() > page.width() || size.height() > page.height())
                size.scale(page.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(QPointF(0, 0), size), item.image);
            y = size.height();
            pageUsed = true;
            continue;
        }
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(item.fontSize > 0 ? item.fontSize : 10);
        p.setFont(font);
        const QFontMetricsF fm(font, &device);
        if (item.text.isEmpty()) {
            if (y + fm.lineSpacing() > page.height())
                newPage();
            y += fm.lineSpacing();
            pageUsed = true;
            continue;
        }
        QTextLayout layout(item.text, font, &device);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        QList<QTextLine> lines;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(page.width());
            lines << l;
        }
        layout.endLayout();
        for (QTextLine& l : lines) {
            if (y + l.height() > page.height() && pageUsed)
                newPage();
            l.draw(&p, QPointF(0, y - l.y()));
            y += l.height();
            pageUsed = true;
        }
    }
    return pages;
}

} // namespace zorva
