#include "platform/host/printrender.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

namespace {
QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The bytes as a new file of this name, whole or not at all.
bool writeWhole(const QString& path, const QByteArray& data, QString* why)
{
    const QFileInfo fi(path);
    const QByteArray target = QFile::encodeName(fi.absoluteFilePath());
    const QByteArray temp = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.%1.%2.part").arg(fi.fileName()).arg(::getpid()));
    auto fail = [&](int err) {
        ::unlink(temp.constData());
        if (why)
            *why = reason(err);
        return false;
    };
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (why)
            *why = reason(errno);
        return false;
    }
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(err);
        }
        done += n;
    }
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0)
        return fail(errno);
    // Never over a file that came meanwhile: link fails where the name is
    // taken. A file system without links gets a rename.
    if (::link(temp.constData(), target.constData()) == 0) {
        ::unlink(temp.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return fail(errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(errno);
    return true;
}
} // namespace

bool writePdf(const PrintJob& job, const QString& path, const QPageLayout& layout, int resolution,
              const QString& title, QString* why)
{
    // The PDF engine does not look at what its writes return: on a full disk
    // it leaves a cut-off file and reports success. So it writes into memory,
    // and the file is written here, every step checked.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    bool drawn = false;
    {
        QPdfWriter writer(&pdf);
        writer.setPageLayout(layout);
        writer.setResolution(resolution);
        writer.setTitle(title);
        drawn = renderPrintJob(job, writer) > 0;
    }
    if (!drawn) {
        if (why)
            *why = QStringLiteral("The pages could not be drawn.");
        return false;
    }
    return writeWhole(path, pdf.data(), why);
}

} // namespace zorva
