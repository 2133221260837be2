#pragma once
#include "platform/runtime/twips.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace zorva {

class Surface;

// Units of ScaleX/ScaleY, numbered as the era numbered them.
enum class ScaleUnit { Twips = 1, Pixels = 3, HiMetric = 8 };

// ScaleX/ScaleY: a length from one unit into another, in single precision as
// the era returned it. Pixels are logical pixels (15 twips).
float scaleX(double value, ScaleUnit from, ScaleUnit to);
float scaleY(double value, ScaleUnit from, ScaleUnit to);

// Why a file did not load as a picture.
enum class PictureFault {
    None,
    Unreadable,    // missing, or cannot be opened
    NotAPicture,   // no kind of picture the loader reads (an empty or text file)
    Damaged,       // a picture, but truncated or corrupt
    TooLarge,      // claims more pixels than the loader will decode
};

// A picture loaded from a file. Loading reads only what the file is and its
// size; the pixels are decoded by prepare() at the size they will be drawn,
// so a photograph shown small never costs its full size in memory or time.
class Picture {
public:
    // Pictures above this many pixels are refused without decoding.
    static constexpr qint64 MaxPixels = 250'000'000;
    // What one decode may allocate, in MB.
    static constexpr int AllocationLimitMB = 256;

    Picture() = default;   // the empty picture, 0 x 0

    bool isNull() const { return m_size.isEmpty(); }
    // Natural size in HiMetric (0.01 mm), at 96 pixels per inch.
    qint32 width() const;
    qint32 height() const;
    QSize pixelSize() const { return m_size; }
    QByteArray format() const { return m_format; }

    // Decodes the pixels for drawing at `drawn` (logical pixels); a picture is
    // never decoded larger than its natural size. Keeps what is already
    // decoded when it suffices.
    PictureFault prepare(QSize drawn);
    const QImage& image() const { return m_image; }

private:
    friend Picture loadPicture(const QString& path, PictureFault* fault);
    QString m_path;
    QByteArray m_format;
    QSize m_size;
    QImage m_image;
};

// LoadPicture. An empty path gives the empty picture; a file that is not a
// readable picture gives the empty picture and the reason in *fault.
Picture loadPicture(const QString& path, PictureFault* fault = nullptr);

// The kinds of picture files the loader reads, as file-name patterns.
QStringList pictureFilePatterns();

// Pixel rectangle of a drawing place given in twips: each of place and size
// rounded on its own, as the era's painter did.
QRect twipsToPixels(double x, double y, double width, double height);

// PaintPicture on a surface with twips scale: the picture's source rectangle
// (twips of its natural size) stretched or shrunk into the target rectangle.
// An undecoded picture is decoded at the drawn size first.
void paintPicture(Surface& s, Picture& pic, double x, double y, double width, double height,
                  double sx, double sy, double swidth, double sheight);

} // namespace zorva
