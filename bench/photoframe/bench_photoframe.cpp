// Open-to-painted time and peak memory of the viewer on a large photograph,
// against a full-size decode followed by a scale, and against vipsthumbnail
// making the same fitted size. Each measurement runs in a process of its own
// so that peak memory is its own.
//
//   bench_photoframe run [runs]     makes the picture, measures, prints ratios
//   bench_photoframe make FILE [W H FORMAT]  writes the 6000 x 4000 JPEG, or W x H in FORMAT
//   bench_photoframe viewer|viewer-cold|full|idle FILE   one measurement; prints ms
//   bench_photoframe metafiles WMF EMF [runs]   the viewer on both against
//                                   libwmf's wmf2gd on the WMF (bench/metafile)
#include "colourpictures.h"
#include "photoframe/photoframe.h"
#include "photoframe/viewer.h"
#include "platform/statements/program.h"
#include "platform/zorva.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Spawned children get this process's environment through posix_spawnp, so QT_QPA_PLATFORM set by
// runAll or runMetafiles reaches every child.
extern char** environ;

using namespace zorva;

namespace {

// Answers the open-file dialog with one file; nothing else is asked of it.
class BenchHost : public Host {
public:
    // Keeps the path that openFileName hands back, so the viewer's open command opens the
    // benchmark's picture without a dialog.
    explicit BenchHost(QString file) : m_file(std::move(file)) {}
    void beep() override {}
    // Prints the text and answers at once, so a message box cannot hold up a measuring child.
    int messageBox(const QString& text, int, const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return ResultOk;
    }
    bool launch(const QString&, WindowState, QString*) override { return false; }
    void openDocument(const QString&) override {}
    void print(const PrintJob&) override {}
    void setClipboardText(const QString&) override {}
    QString clipboardText() override { return {}; }
    // Gives back m_file whatever the title and filter, which makes every open command in measure
    // open the same file.
    QString openFileName(const QString&, const QString&, const QString&) override { return m_file; }
    QDateTime now() override { return QDateTime::currentDateTime(); }
private:
    QString m_file;
};

// Exit code for main's make mode: 0 when the save succeeds, 1 otherwise; runAll calls it through a
// child process and treats anything but 0 as failure.
int makePicture(const QString& file, int width = 6000, int height = 4000, const char* format = "jpeg")
{
    // A photograph-like picture: smooth light with fine texture, so that the
    // JPEG is of a camera's size rather than a flat colour's.
    QImage img(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same pixels, and so the same file size, on every run.
    quint32 seed = 12345;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // A 32-bit linear congruential step; unsigned arithmetic wraps, so overflow is
            // defined.
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 27);   // 0..31
            // Each channel is a ramp plus noise, masked to 0..255: at x = 3000 of 6000, red is
            // 3000*255/6000 = 127 plus n, at most 158; at x = 5999 it is 254 + 31 = 285, masked to
            // 29.
            line[x] = qRgb((x * 255 / width + n) & 0xFF, (y * 255 / height + n) & 0xFF,
                           ((x + y) * 255 / (width + height) + n) & 0xFF);
        }
    }
    // Quality 90 for every format; a failed save, such as an unknown format name, gives 1.
    return img.save(file, format, 90) ? 0 : 1;
}

// The same picture tagged Display P3 (as phones tag theirs), with the tests'
// profile and marker writer.
bool tagDisplayP3(const QString& from, const QString& to)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // Success only means some bytes were written; the tagged file is read and tagged in one go.
    return out.write(testpictures::jpegTagged(in.readAll(), testpictures::displayP3())) > 0;
}

// Runs inside a child that spawn starts, one QApplication per process, so the rusage it prints
// belongs to this one measurement.
int measure(const QString& mode, const QString& file, int argc, char** argv)
{
    QApplication qapp(argc, argv);
    applySuiteLook();
    app() = AppInfo{.title = QStringLiteral("Zorva Photoframe"), .major = 2002};
    // The host is installed before the form is shown, so anything the form asks of the host
    // already reaches BenchHost.
    BenchHost host(file);
    setHost(&host);
    photoframe::registerForms();
    auto& f = rt().show<photoframe::Form2>();
    // Paints the empty form before the clock starts, so the first paint of the window is not
    // counted.
    f.repaint();
    // A person takes longer than this to choose a file; the viewer's start-up
    // work (its ready decoder among it) is done by then.
    QElapsedTimer choosing;
    choosing.start();
    // Events are handled in slices of at most 50 ms until 300 ms have passed, letting queued
    // start-up work finish before timing.
    while (choosing.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // The same decoders by another name: the one the viewer keeps ready is not
    // used, so the time includes starting one.
    if (mode == QLatin1String("viewer-cold"))
        setPictureDecoderDir(QCoreApplication::applicationDirPath() + QStringLiteral("/."));
    // Only the open (or the decode and scale) and the repaint after it fall inside this timer.
    QElapsedTimer t;
    t.start();
    if (mode.startsWith(QLatin1String("viewer"))) {
        // The open command's click handler runs through rt().dispatch; a null CurrentPicture
        // afterwards exits 1, which repeat treats as a failed run. Any other mode that is neither
        // viewer nor full, such as idle, opens nothing.
        rt().dispatch([&] { f.on_Command1_Click(); });
        if (f.CurrentPicture.isNull())
            return 1;
    } else if (mode == QLatin1String("full")) {
        // The same place and size, reached by decoding everything first.
        QImageReader r(file);
        // Raises Qt's reader limit to 1024 MB so a large picture is not refused for its decoded
        // size.
        r.setAllocationLimit(1024);
        const QImage whole = r.read();
        if (whole.isNull())
            return 1;
        // Pixels at 96 per inch become units of 2540 per inch (hundredths of a millimetre): 6000
        // px gives 6000*2540/96 = 158750.
        const qint32 w = qRound(whole.width() * 2540.0 / 96.0), h = qRound(whole.height() * 2540.0 / 96.0);
        const auto p = f.PlacePicture(w, h);
        // PlacePicture's rectangle is turned back into pixels, the size the full decode is scaled
        // to.
        const QRect target = twipsToPixels(p.left, p.top, p.width, p.height);
        // The scale takes the target's width and height as they are; smooth scaling is the costly
        // part being compared.
        const QImage shrunk = whole.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        f.picContainer->cls();
        f.picContainer->paintPicture(shrunk, QRectF(target));
    }
    // QWidget::repaint paints at once, so the timed span ends with the picture drawn.
    f.repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    // The decoder process's own peak, apart from this process's: the loader
    // does not wait for a decoder it killed, so it is waited for here.
    QThread::msleep(100);
    // RUSAGE_CHILDREN only counts children that have been waited for; this reaps every child that
    // has finished, after giving a killed decoder 100 ms to end.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    // One line: milliseconds, own peak and children's peak in ru_maxrss units (kilobytes on
    // Linux); repeat and runMetafiles read these fields by position.
    std::printf("%.2f %ld %ld\n", ms, self.ru_maxrss, children.ru_maxrss);
    rt().reset();
    setHost(nullptr);
    return 0;
}

// Outcome of one spawned process.
struct Run {
    double wallMs = 0;
    // Taken from wait4's rusage for that child.
    long peakKB = 0;       // of the process tree: the largest of it and its children
    long selfKB = 0, childKB = 0;
    // The child's standard output, trimmed.
    QString out;
    // The exit code, or -1 when the process could not be started or did not exit normally.
    int status = 0;
};

// `quiet`: what it says on its error output is dropped (wmf2gd's progress).
Run spawn(const QStringList& args, bool quiet = false)
{
    Run run;
    // Owns the bytes that argv points into; it must outlive posix_spawnp.
    std::vector<QByteArray> store;
    for (const QString& a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (auto& s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the pipe's write end, and the child drops the read end
    // it inherits.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    if (quiet)
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // Wall time includes process start-up, which is why the viewer's own printed time is preferred
    // by repeat.
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
        run.status = -1;
        return run;
    }
    // The parent must close its write end, or read never sees end of file and this loop would
    // block after the child exits.
    close(fds[1]);
    QByteArray out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, n);
    close(fds[0]);
    int status = 0;
    rusage ru{};
    // wait4 both reaps the child and returns its resource use, from which peakKB comes.
    wait4(pid, &status, 0, &ru);
    run.wallMs = t.nsecsElapsed() / 1e6;
    run.peakKB = ru.ru_maxrss;
    run.out = QString::fromLocal8Bit(out).trimmed();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&fa);
    return run;
}

// Middle value, or the mean of the two middle ones: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives (2
// + 3) / 2 = 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median time and the largest peaks over all runs, in megabytes.
struct Summary {
    double ms;
    double peakMB;
    double selfMB = 0, childMB = 0;
};

// Any run with a non-zero exit ends the whole benchmark with 2. With useOutput, the time is the
// child's printed open-to-painted figure; otherwise the whole process's wall time. Output without
// the second and third fields, as from vipsthumbnail, parses as 0 for self and child.
Summary repeat(int runs, const QStringList& args, bool useOutput)
{
    std::vector<double> times;
    long peak = 0, self = 0, child = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = spawn(args);
        if (r.status != 0) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(args.join(QLatin1Char(' '))));
            std::exit(2);
        }
        const QStringList out = r.out.split(QLatin1Char(' '));
        times.push_back(useOutput ? out.value(0).toDouble() : r.wallMs);
        peak = std::max(peak, r.peakKB);
        self = std::max(self, out.value(1).toLong());
        child = std::max(child, out.value(2).toLong());
    }
    // Kilobytes to megabytes: 12288 KB gives 12.0 MB.
    return {median(times), peak / 1024.0, self / 1024.0, child / 1024.0};
}

int runAll(int runs)
{
    // Every made file lives in this folder, which is removed when runAll returns.
    QTemporaryDir dir;
    // Children run this same binary, in its other modes.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    const QString tiny = dir.filePath(QStringLiteral("tiny.jpg"));
    // Set before any spawn so every child, through environ, draws offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (spawn({self, QStringLiteral("make"), photo}).status != 0)
        return 2;
    QImage(16, 16, QImage::Format_RGB32).save(tiny, "jpeg");
    std::printf("picture: 6000 x 4000 JPEG, %.1f MB; shown at 485 x 323 in the viewer; median of %d runs\n",
                QFileInfo(photo).size() / 1048576.0, runs);

    const QString tagged = dir.filePath(QStringLiteral("photo-p3.jpg"));
    if (!tagDisplayP3(photo, tagged))
        return 2;

    spawn({self, QStringLiteral("viewer"), photo});   // warm the caches
    // idle opens nothing, giving the empty viewer's memory that the viewer's own figure is
    // compared against below.
    const Summary idle = repeat(runs, {self, QStringLiteral("idle"), photo}, true);
    const Summary viewer = repeat(runs, {self, QStringLiteral("viewer"), photo}, true);
    const Summary viewerTagged = repeat(runs, {self, QStringLiteral("viewer"), tagged}, true);
    // What the decoder process costs by itself: a picture with nothing to decode.
    const QString dot = dir.filePath(QStringLiteral("dot.png"));
    QImage(1, 1, QImage::Format_RGB32).save(dot, "png");
    // A 1 x 1 picture leaves almost nothing to decode, so its time is mostly the decoder process's
    // hand-over.
    const Summary tinyViewer = repeat(runs, {self, QStringLiteral("viewer"), dot}, true);
    const Summary tinyCold = repeat(runs, {self, QStringLiteral("viewer-cold"), dot}, true);
    const Summary viewerCold = repeat(runs, {self, QStringLiteral("viewer-cold"), photo}, true);
    const Summary full = repeat(runs, {self, QStringLiteral("full"), photo}, true);
    // vipsthumbnail's own start-up is measured on a tiny picture and taken off.
    const QString thumb = dir.filePath(QStringLiteral("thumb.jpg"));
    const QStringList vips{QStringLiteral("vipsthumbnail"), photo, QStringLiteral("-s"), QStringLiteral("485x397"),
                           QStringLiteral("-o"), thumb};
    const QStringList vipsTiny{QStringLiteral("vipsthumbnail"), tiny, QStringLiteral("-s"), QStringLiteral("485x397"),
                               QStringLiteral("-o"), dir.filePath(QStringLiteral("tiny-thumb.jpg"))};
    if (spawn(vips).status != 0) {
        std::fprintf(stderr, "vipsthumbnail did not run\n");
        return 2;
    }
    const Summary vipsRun = repeat(runs, vips, false);
    const Summary vipsStart = repeat(runs, vipsTiny, false);
    // vipsthumbnail's start-up is subtracted and the result floored at 0.1 ms, so the ratio never
    // divides by zero or a negative: 180 ms whole run minus 40 ms start-up gives 140 ms.
    const double vipsWork = std::max(0.1, vipsRun.ms - vipsStart.ms);
    // The fitted size vipsthumbnail chose, read from the file's header.
    const QSize made = QImageReader(thumb).size();

    std::printf("%-34s %9s %14s\n", "", "open-to-painted", "peak memory");
    std::printf("%-34s %12.1f ms %11.1f MB\n", "viewer (decoded at drawn size)", viewer.ms, viewer.peakMB);
    std::printf("%-34s %12.1f ms %11.1f MB\n", "viewer, tagged Display P3", viewerTagged.ms, viewerTagged.peakMB);
    std::printf("%-34s %12.1f ms %11.1f MB\n", "full decode, then scale", full.ms, full.peakMB);
    std::printf("%-34s %12.1f ms %11.1f MB  (%dx%d; %.1f ms whole run, %.1f ms start-up)\n", "vipsthumbnail", vipsWork,
                vipsRun.peakMB, made.width(), made.height(), vipsRun.ms, vipsStart.ms);
    std::printf("%-34s %15s %11.1f MB\n", "viewer with no picture", "", idle.peakMB);
    std::printf("%-34s %12.1f ms %11.1f MB  (decoder ready: hand-over and reply)\n", "viewer on a 1 x 1 picture",
                tinyViewer.ms, tinyViewer.childMB);
    std::printf("%-34s %12.1f ms %14s  (decoder started for it: start, sandbox, hand-over)\n",
                "  the same, no decoder ready", tinyCold.ms, "");
    std::printf("%-34s %12.1f ms\n", "viewer, no decoder ready", viewerCold.ms);
    std::printf("ratio viewer / full decode:   %.2f (target <= 0.35)\n", viewer.ms / full.ms);
    std::printf("ratio viewer / vipsthumbnail: %.2f (target <= 0.8)\n", viewer.ms / vipsWork);
    std::printf("ratio viewer tagged / untagged: %.2f (the profile's cost: its transform, at the drawn size)\n",
                viewerTagged.ms / viewer.ms);
    // The viewer's peak above the empty viewer's peak, both its own process apart from the
    // decoder.
    std::printf("viewer peak memory: %.1f MB, %.1f MB above the empty viewer (target <= 12 MB); "
                "decoder process peak %.1f MB (budget %d MB)\n",
                viewer.selfMB, viewer.selfMB - idle.selfMB, viewer.childMB, Picture::AllocationLimitMB);

    // The kinds phones and the web write, made by their own tools from a
    // 12-megapixel picture, against vipsthumbnail on the same file.
    const QString source = dir.filePath(QStringLiteral("photo12.png"));
    const QString tinySource = dir.filePath(QStringLiteral("tiny.png"));
    // A 4000 x 3000 PNG, made by a child, is the source each encoder below is given.
    if (spawn({self, QStringLiteral("make"), source, QStringLiteral("4000"), QStringLiteral("3000"), QStringLiteral("png")}).status
            != 0
        || !QImage(16, 16, QImage::Format_RGB32).save(tinySource, "png"))
        return 2;
    // command builds a tool's argument list from input and output paths; the lambdas below capture
    // nothing, so they convert to these function pointers.
    struct Kind {
        const char* name;
        const char* suffix;
        QStringList (*command)(const QString& from, const QString& to);
    };
    const Kind kinds[] = {
        {"HEIC (heif-enc -q 90)", "heic",
         [](const QString& from, const QString& to) {
        return QStringList{QStringLiteral("heif-enc"), QStringLiteral("-q"), QStringLiteral("90"), from, QStringLiteral("-o"), to};
    }},
        {"WebP (cwebp -q 90)", "webp",
         [](const QString& from, const QString& to) {
        return QStringList{QStringLiteral("cwebp"), QStringLiteral("-quiet"), QStringLiteral("-q"), QStringLiteral("90"), from,
                           QStringLiteral("-o"), to};
    }},
    };
    for (const Kind& k : kinds) {
        const QString file = dir.filePath(QStringLiteral("photo12.") + QLatin1String(k.suffix));
        const QString tinyFile = dir.filePath(QStringLiteral("tiny.") + QLatin1String(k.suffix));
        // A missing or failing encoder skips that kind only, instead of ending the benchmark.
        if (spawn(k.command(source, file)).status != 0 || spawn(k.command(tinySource, tinyFile)).status != 0) {
            std::printf("%s: its tool did not run; skipped\n", k.name);
            continue;
        }
        // The same output name is reused for each kind; each vipsthumbnail run overwrites it.
        const QString out = dir.filePath(QStringLiteral("thumb12.jpg"));
        const QStringList kVips{QStringLiteral("vipsthumbnail"), file, QStringLiteral("-s"), QStringLiteral("485x397"),
                                QStringLiteral("-o"), out};
        const QStringList kVipsTiny{QStringLiteral("vipsthumbnail"), tinyFile, QStringLiteral("-s"), QStringLiteral("485x397"),
                                    QStringLiteral("-o"), dir.filePath(QStringLiteral("tiny-thumb12.jpg"))};
        spawn({self, QStringLiteral("viewer"), file});   // warm the caches
        const Summary kViewer = repeat(runs, {self, QStringLiteral("viewer"), file}, true);
        const Summary kVipsRun = repeat(runs, kVips, false);
        const Summary kVipsStart = repeat(runs, kVipsTiny, false);
        const double kVipsWork = std::max(0.1, kVipsRun.ms - kVipsStart.ms);
        std::printf("%s, 4000 x 3000, %.1f MB:\n", k.name, QFileInfo(file).size() / 1048576.0);
        std::printf("%-34s %12.1f ms %11.1f MB  (decoder process peak %.1f MB)\n", "  viewer", kViewer.ms,
                    kViewer.selfMB, kViewer.childMB);
        std::printf("%-34s %12.1f ms %11.1f MB  (%.1f ms whole run, %.1f ms start-up)\n", "  vipsthumbnail", kVipsWork,
                    kVipsRun.peakMB, kVipsRun.ms, kVipsStart.ms);
        std::printf("  ratio viewer / vipsthumbnail: %.2f (target <= 0.8)\n", kViewer.ms / kVipsWork);
    }
    return 0;
}

// Records in a metafile, counted by walking them.
int records(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray d = f.readAll();
    // Reads a little-endian 32-bit value, or 0 when fewer than four bytes remain, which ends
    // either loop through its size check.
    auto u32 = [&d](qsizetype at) { return at + 4 <= d.size() ? qFromLittleEndian<quint32>(d.constData() + at) : 0u; };
    int n = 0;
    if (d.startsWith(QByteArray("\x01\0\0\0", 4))) {
        // Each record carries its byte size at offset 4; a size under 8 would not move past the
        // record, so the walk stops there.
        for (qsizetype at = 0; at + 8 <= d.size() && u32(at + 4) >= 8; at += u32(at + 4))
            ++n;
    } else {
        // The walk starts after a 40- or 18-byte header, depending on the first four bytes; each
        // record's size at offset 0 counts 16-bit words, so a size of 3 moves 6 bytes on.
        qsizetype at = d.startsWith(QByteArray("\xD7\xCD\xC6\x9A", 4)) ? 22 + 18 : 18;
        for (; at + 6 <= d.size() && u32(at) >= 3; at += qsizetype(u32(at)) * 2)
            ++n;
    }
    return n;
}

int runMetafiles(const QString& wmf, const QString& emf, int runs)
{
    QTemporaryDir dir;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::printf("metafiles: WMF of %d records (%.0f KB), EMF of %d records (%.0f KB), written by Inkscape; "
                "shown fitted into 485 x 397; median of %d runs\n",
                records(wmf), QFileInfo(wmf).size() / 1024.0, records(emf), QFileInfo(emf).size() / 1024.0, runs);
    // libwmf's own converter, drawing the same WMF at the size the viewer shows it.
    const QStringList gd{QStringLiteral("wmf2gd"), QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("--maxwidth=485"),
                         QStringLiteral("--maxheight=397"), QStringLiteral("--maxpect"), QStringLiteral("-o"),
                         dir.filePath(QStringLiteral("out.png")), wmf};
    // A first run checks that wmf2gd exists and makes the PNG whose size is reported.
    if (spawn(gd, true).status != 0) {
        std::fprintf(stderr, "wmf2gd did not run\n");
        return 2;
    }
    spawn({self, QStringLiteral("viewer"), wmf});   // warm the caches
    // In turn, so that a machine whose speed drifts weighs on all three alike;
    // the ratios are taken run by run.
    std::vector<double> msWmf, msEmf, msGd, ratioWmf, ratioEmf;
    long childWmf = 0, childEmf = 0;
    // The three are run one after another in each round, and each ratio pairs results from the
    // same round.
    for (int i = 0; i < runs; ++i) {
        const Run a = spawn({self, QStringLiteral("viewer"), wmf});
        const Run b = spawn({self, QStringLiteral("viewer"), emf});
        const Run c = spawn(gd, true);
        if (a.status || b.status || c.status) {
            std::fprintf(stderr, "a run failed\n");
            return 2;
        }
        msWmf.push_back(a.out.split(QLatin1Char(' ')).value(0).toDouble());
        msEmf.push_back(b.out.split(QLatin1Char(' ')).value(0).toDouble());
        msGd.push_back(c.wallMs);
        // Each viewer time is divided by wmf2gd's whole-process wall time from the same round.
        ratioWmf.push_back(msWmf.back() / c.wallMs);
        ratioEmf.push_back(msEmf.back() / c.wallMs);
        childWmf = std::max(childWmf, a.out.split(QLatin1Char(' ')).value(2).toLong());
        childEmf = std::max(childEmf, b.out.split(QLatin1Char(' ')).value(2).toLong());
    }
    // Peak fields the report does not use stay 0; childMB is the largest decoder peak seen over
    // the rounds.
    const Summary viewerWmf{median(msWmf), 0, 0, childWmf / 1024.0}, viewerEmf{median(msEmf), 0, 0, childEmf / 1024.0};
    const Summary gdRun{median(msGd), 0};
    const QSize made = QImageReader(dir.filePath(QStringLiteral("out.png"))).size();
    std::printf("%-34s %12.1f ms\n", "viewer, WMF (open-to-painted)", viewerWmf.ms);
    std::printf("%-34s %12.1f ms\n", "viewer, EMF (open-to-painted)", viewerEmf.ms);
    std::printf("%-34s %12.1f ms  (%dx%d PNG, whole process)\n", "wmf2gd, WMF", gdRun.ms, made.width(), made.height());
    std::printf("ratio viewer WMF / wmf2gd: %.2f (target <= 1)\n", median(ratioWmf));
    std::printf("ratio viewer EMF / wmf2gd: %.2f (target <= 1)\n", median(ratioEmf));
    std::printf("decoder process peak %.1f MB (WMF), %.1f MB (EMF)\n", viewerWmf.childMB, viewerEmf.childMB);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // No argument means the full run.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("run");
    if (mode == QLatin1String("run"))
        return runAll(argc > 2 ? std::max(1, std::atoi(argv[2])) : 7);
    if (mode == QLatin1String("metafiles") && argc > 3)
        return runMetafiles(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            argc > 4 ? std::max(1, std::atoi(argv[4])) : 7);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s run [runs] | make FILE | viewer|viewer-cold|full|idle FILE | metafiles WMF EMF [runs]\n",
                     argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("make"))
        return argc > 5 ? makePicture(file, std::atoi(argv[3]), std::atoi(argv[4]), argv[5]) : makePicture(file);
    // Every other mode, idle among them, is one measurement in this process.
    return measure(mode, file, argc, argv);
}
