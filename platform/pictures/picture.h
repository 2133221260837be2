#pragma once
#include "platform/pictures/units.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace zorva {

// Why a file did not load as a picture.
enum class PictureFault {
    None,
    Unreadable,    // missing, not a plain file, or cannot be opened
    NotAPicture,   // no kind of picture the loader reads (an empty or text file)
    Damaged,       // a picture, but truncated or corrupt
    TooLarge,      // needs more memory than a decode may have
    TimedOut,      // the decoder took longer than a person would wait
    Failed,        // the decoder stopped (crashed) or could not be started
};

class PictureDecoder;

// A picture loaded from a file. Files are decoded in a separate, sandboxed
// process (zorva-picture-decoder, a helper program) that hands back only
// pixels: no file can crash the program or take its memory. Loading learns
// what the file is and its size; prepare() then gets the pixels at the size
// they will be drawn, so a photograph shown small never costs its full size.
class Picture {
public:
    // The decoder process's whole address space, in MB.
    static constexpr int AllocationLimitMB = 256;
    // How long a load or a decode may take before it is given up, in ms.
    static constexpr int TimeoutMs = 10000;

    Picture() = default;   // the empty picture, 0 x 0

    bool isNull() const { return m_size.isEmpty(); }
    // Natural size in HiMetric (0.01 mm), at 96 pixels per inch.
    qint32 width() const;
    qint32 height() const;
    QSize pixelSize() const { return m_size; }
    // "png", "jpeg", "gif", "bmp", "ico", "cur", "wmf" or "emf".
    QByteArray format() const { return m_format; }

    // Decodes the pixels for drawing at `drawn` (logical pixels) on
    // `backdrop`; a picture is never decoded larger than its natural size.
    // A metafile is played onto an opaque backdrop, as on the page (its
    // raster operations combine with what is there), and keeps its
    // transparency on any other. Keeps what is already decoded when it suffices.
    PictureFault prepare(QSize drawn, QColor backdrop = Qt::transparent);
    const QImage& image() const { return m_image; }

private:
    friend Picture loadPicture(const QString& path, PictureFault* fault);
    QString m_path;
    QByteArray m_format;
    QSize m_size;
    QSize m_himetric;
    QImage m_image;
    QRgb m_backdrop = 0;   // what m_image was played onto (0: nothing)
    // The decoder that read the file for loadPicture, until the first prepare.
    std::shared_ptr<PictureDecoder> m_decoder;
};

// LoadPicture. An empty path gives the empty picture; a file that is not a
// readable picture gives the empty picture and the reason in *fault.
Picture loadPicture(const QString& path, PictureFault* fault = nullptr);

// The kinds of picture files the loader reads, as file-name patterns.
QStringList pictureFilePatterns();

// Keeps a decoder process started ahead of the next load, so that opening a
// picture does not wait for one to start. For programs that show pictures.
void keepPictureDecoderReady();
// Where the decoder programs are; by default findPictureDecoders() for the
// program's own folder.
void setPictureDecoderDir(const QString& dir);
// Where the decoders are for a program in `programDir`: beside it in a build
// tree; installed, in the folder for helper programs beside the program's own
// (wherever a package put both), else the one the build was made for.
QString findPictureDecoders(const QString& programDir);
// How long one load or one decode may take, in ms (Picture::TimeoutMs unless set).
void setPictureDecodeTimeout(int ms);

} // namespace zorva
