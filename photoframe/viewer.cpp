/*
 * Runs the viewer window, which shows one picture shrunk to fit and centred in its picture area.
 * Open takes a file from the common dialog, or takes the startup file once after load, and passes
 * it to OpenPicture. OpenPicture loads the file and computes the placement with PlacePicture. It
 * decodes the picture at that drawn size and only then stores it in CurrentPicture and calls
 * DrawPicture. DrawPicture clears the area and recomputes the same placement, so the decoded size
 * and the painted size agree. Help opens the file path that on_Form_Load stores in app().helpFile.
 */
#include "viewer.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace zorva::photoframe {

namespace {
// These props are shared by all four buttons; graphical is set so each button paints its own light
// grey background.
const Props Button{.back = LightGrey, .graphical = true};
// Holds the startup file until the viewer loads; it is emptied when taken, so the file opens only
// once.
QString g_startupPicture;
} // namespace

void setStartupPicture(const QString& path)
{
    g_startupPicture = path;
}

// The window is 7530 × 7620 twips, which px() turns into 502 × 508 pixels.
Form2::Form2()
    : Form({
          .caption = "Zorva Photoframe",
          .back = LightGrey,
          .icon = ":/photoframe/photoframe.svg",
          .place = {0, 0, 7530, 7620},
          .clientSize = true,
      })
{
    Label2 = make<Label>("Label2", "zorva ", {240, 120, 1095, 495}, {.back = LightGrey, .font = bold(13.5)});
    Label3 = make<Label>("Label3", "Photoframe", {1680, 120, 3975, 855}, {.back = LightGrey, .font = sansSerif(18)});
    picContainer = make<PictureBox>("picContainer", "", {120, 720, 7335, 6015}, {.back = LightGrey, .border = false});
    Command1 = make<CommandButton>("Command1", "&Open picture", {1920, 7080, 1455, 375}, Button);
    Command4 = make<CommandButton>("Command4", "&Help", {3480, 7080, 1095, 375}, Button);
    Command3 = make<CommandButton>("Command3", "&About", {4680, 7080, 1215, 375}, Button);
    Command2 = make<CommandButton>("Command2", "E&xit", {6000, 7080, 1095, 375}, Button);
    CommonDialog1 = new CommonDialog("CommonDialog1", this);
    // This filter is only the starting one; on_Command1_Click sets its own filter before every
    // open dialog.
    CommonDialog1->setFilter(QStringLiteral("*.bmp,*.ico,*.wmf,*.jpg,*.gif"));
    // An entry with a description alone lists every picture the loader reads.
    CommonDialog1->setDefaultPatterns(pictureFilePatterns());

    on(Command1, &CommandButton::Click, &Form2::on_Command1_Click);
    on(Command4, &CommandButton::Click, &Form2::on_Command4_Click);
    on(Command3, &CommandButton::Click, &Form2::on_Command3_Click);
    on(Command2, &CommandButton::Click, &Form2::on_Command2_Click);
}

void Form2::on_Form_Load()
{
    // Joined as it stands: a program in the root folder gets a doubled separator.
    app().helpFile = app().path() + QDir::separator() + QStringLiteral("Zorva.chm");
    // Opening a picture then waits for its decode alone.
    keepPictureDecoderReady();
    // The file the program was started with opens once the viewer shows,
    // after the handler that showed it: its message then has a window to sit on.
    if (!g_startupPicture.isEmpty()) {
        // std::exchange takes the path and empties the global in one step, so a later load sees
        // nothing to open.
        const QString path = std::exchange(g_startupPicture, QString());
        // The path is captured by value because the global has already been cleared. The queued
        // call runs only after this handler returns to the event loop.
        QMetaObject::invokeMethod(
            this, [this, path] { rt().dispatch(this, [this, path] { OpenPicture(path, QFileInfo(path).fileName()); }); },
            Qt::QueuedConnection);
    }
}

void Form2::on_Command1_Click()
{
    CommonDialog1->setFilter(QStringLiteral("Pictures (*.bmp,*.ico,*.wmf,*.jpg,*.gif"));
    // Cancelled: the picture shown stays.
    if (!CommonDialog1->showOpen())
        return;
    // The file title, not the full path, is what any fault message names.
    OpenPicture(CommonDialog1->fileName(), CommonDialog1->fileTitle());
}

void Form2::OpenPicture(const QString& path, const QString& title)
{
    // The fault starts at None; only a fault from the load or from the prepare step below changes
    // it.
    PictureFault fault = PictureFault::None;
    Picture picture = loadPicture(path, &fault);
    if (fault == PictureFault::None) {
        // Decoded now, at the size it will be drawn: a damaged file shows up
        // before the area is cleared, and a large photograph is never decoded whole.
        const Placement p = PlacePicture(picture.width(), picture.height());
        // The pixel size of the drawn rectangle and the picture box's background colour go to
        // prepare. A prepare fault then takes the same message path as a load fault.
        fault = picture.prepare(twipsToPixels(p.left, p.top, p.width, p.height).size(), toQColor(zorva::backColor(picContainer)));
    }
    if (fault != PictureFault::None) {
        msgBox(faultText(fault, title), MsgError);
        return;
    }
    // The new picture replaces the old one only after both steps succeed, so a failed open keeps
    // the current picture and its drawing.
    CurrentPicture = std::move(picture);
    DrawPicture();
}

void Form2::on_Command4_Click()
{
    HelpProc();
}

void Form2::on_Command3_Click()
{
    msgBox(QStringLiteral(" Zorva Photoframe") + QStringLiteral("\r\n")
               + QStringLiteral(" Version 2002 for Microsoft\u00AE Windows\u00AE") + QStringLiteral("\r\n")
               + QStringLiteral("\r\n") + QStringLiteral("Copyright \u00A9 2002 Zorva Software. All rights reserved."),
           MsgInfo, QStringLiteral("About Zorva Photoframe"));
}

void Form2::on_Command2_Click()
{
    // Only a Yes answer ends the program; any other answer leaves it running.
    if (msgBox(QStringLiteral("Do you want to quit Zorva Photoframe?"), MsgQuestion, QStringLiteral("Exit")) == ResultYes)
        rt().end();
}

// The area is cleared first so that a smaller new picture leaves none of the previous one showing.
// The source rectangle 0, 0, W, H is the whole picture in twips.
void Form2::DrawPicture()
{
    picContainer->cls();
    const Placement p = PlacePicture(CurrentPicture.width(), CurrentPicture.height());
    paintPicture(*picContainer, CurrentPicture, p.left, p.top, p.width, p.height, 0, 0, p.W, p.H);
}

Form2::Placement Form2::PlacePicture(qint32 naturalWidth, qint32 naturalHeight) const
{
    Placement p{};
    // The natural HiMetric size is converted to twips and kept in single precision, as the painter
    // receives it.
    p.W = scaleX(naturalWidth, ScaleUnit::HiMetric, ScaleUnit::Twips);
    p.H = scaleY(naturalHeight, ScaleUnit::HiMetric, ScaleUnit::Twips);
    // The usable area is the picture box less 4 pixels in each direction, converted to twips. The
    // same reduced area is computed again for centring below.
    const double areaW = double(twips(picContainer->width())) - scaleX(4, ScaleUnit::Pixels, ScaleUnit::Twips);
    const double areaH = double(twips(picContainer->height())) - scaleY(4, ScaleUnit::Pixels, ScaleUnit::Twips);
    const Extent e = FitToArea(p.W, p.H, areaW, areaH);
    p.width = e.width;
    p.height = e.height;
    const Place at = CenterInArea(e.width, e.height,
                                  double(twips(picContainer->width())) - scaleX(4, ScaleUnit::Pixels, ScaleUnit::Twips),
                                  double(twips(picContainer->height())) - scaleY(4, ScaleUnit::Pixels, ScaleUnit::Twips));
    // These offsets are narrowed to float because the painter takes its destination position in
    // single precision.
    p.left = float(at.left);
    p.top = float(at.top);
    return p;
}

Form2::Extent Form2::FitToArea(double pictureWidth, double pictureHeight, double areaWidth, double areaHeight)
{
    // These are ratios of picture size to area size; any ratio above 1 means the picture overflows
    // in that direction.
    const double rw = pictureWidth / areaWidth;
    const double rh = pictureHeight / areaHeight;
    if (rw > 1 || rh > 1) {
        // The side that overflows more is pinned to the area and the other side keeps the aspect
        // ratio. For example, 8000 × 4000 in 6000 × 5000 gives rw 1.33 and rh 0.8, so the result
        // is 6000 × 3000.
        if (rw > rh)
            return {areaWidth, areaWidth / (pictureWidth / pictureHeight)};
        if (rw < rh)
            return {areaHeight * (pictureWidth / pictureHeight), areaHeight};
        // Equal ratios above 1 mean the picture has the area's exact proportions, so it fills the
        // area.
        return {areaWidth, areaHeight};
    }
    // Never enlarged.
    return {pictureWidth, pictureHeight};
}

Form2::Place Form2::CenterInArea(double width, double height, double areaWidth, double areaHeight)
{
    // Each offset splits the spare room evenly; 6000 × 3000 in 6000 × 5000 gives a left of 0 and a
    // top of 1000.
    return {(areaWidth - width) / 2, (areaHeight - height) / 2};
}

void Form2::HelpProc()
{
    // app().helpFile is set in on_Form_Load, which runs before any button can be clicked.
    HyperJump(app().helpFile);
}

int Form2::HyperJump(const QString& target)
{
    // The desktop's opener reports nothing back; a missing file shows nothing.
    openDocument(target);
    // The result is 0 whatever happened, because the opener gives no outcome.
    return 0;
}

QString Form2::faultText(PictureFault fault, const QString& fileTitle)
{
    switch (fault) {
    // None, and any value not listed, fall through to an empty string.
    case PictureFault::None: break;
    case PictureFault::Unreadable:
        return QStringLiteral("The file \"%1\" could not be opened.").arg(fileTitle);
    case PictureFault::NotAPicture:
        return QStringLiteral("\"%1\" is not a picture that Zorva Photoframe can show. It shows bitmaps, icons, "
                              "metafiles, JPEG, GIF, PNG, WebP, HEIC, AVIF and TIFF pictures.")
            .arg(fileTitle);
    case PictureFault::Damaged:
        return QStringLiteral("The picture \"%1\" is damaged or incomplete and cannot be shown.").arg(fileTitle);
    case PictureFault::TooLarge:
        return QStringLiteral("The picture \"%1\" is too large to be shown.").arg(fileTitle);
    case PictureFault::TimedOut:
        return QStringLiteral("Reading the picture \"%1\" took too long and was given up.").arg(fileTitle);
    case PictureFault::Failed:
        return QStringLiteral("The picture \"%1\" could not be read: the picture reader stopped.").arg(fileTitle);
    }
    return {};
}

} // namespace zorva::photoframe
