#pragma once
// The loader's side of the decoder processes: starting one, handing it the
// file and reading back what it says. The file is touched and the decoder
// awaited on a thread of their own: a dead mount or a slow decode never
// holds up the GUI thread, whose event loop turns while it waits.
#include "platform/pictures/picture.h"
#include "decoders/protocol/wire.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <memory>
#include <sys/types.h>

namespace zorva {

// One decoder process and the socket to it. Every wait on it has a deadline;
// whatever goes wrong ends with the process killed and reaped.
class PictureDecoder : public std::enable_shared_from_this<PictureDecoder> {
public:
    using Clock = std::chrono::steady_clock;

    PictureDecoder() = default;
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;
    ~PictureDecoder() { stop(); }

    // Hands the file at `path` to a decoder and learns what it is.
    static std::shared_ptr<PictureDecoder> open(const QString& path, PictureFault* fault, wire::ProbeReply* info);
    // `backdrop`: what the picture will be drawn on (wire::DecodeRequest).
    PictureFault decode(QSize target, QRgb backdrop, QImage* out);

    // Starts the decoders that the next load will use, unless they are ready.
    static void startSpare();

    // A file being read for a load (the loader's own bookkeeping).
    struct Reading;

private:
    struct Opened;
    struct Decoded;
    // The steps that may block, run off the GUI thread.
    static Opened openFile(const QByteArray& file, const QByteArray& pictureExe, const QByteArray& metafileExe,
                           std::shared_ptr<PictureDecoder> spare, std::shared_ptr<PictureDecoder> metafileSpare,
                           Clock::time_point deadline, const std::shared_ptr<Reading>& reading);
    Decoded decodeHere(QSize target, QRgb backdrop, Clock::time_point deadline);

    static std::shared_ptr<PictureDecoder> start(const QByteArray& exe, const char* program);
    // The ready decoder of `program`, if there is one; another is started soon.
    static std::shared_ptr<PictureDecoder> takeSpare(const char* program);
    bool running();
    void stop();
    bool send(const void* data, size_t n);
    bool sendFile(const wire::FileHeader& header, int fd);
    bool receive(void* data, size_t n);
    // Why the conversation broke off: a time-out, or the process's end.
    PictureFault broken();

    pid_t m_pid = -1;
    int m_sock = -1;
    QByteArray m_exe;
    Clock::time_point m_deadline;
    bool m_timedOut = false;
    bool m_closed = false;   // the decoder closed its end
};

} // namespace zorva
