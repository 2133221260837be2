/*
 * Builds and drives the browser window around a WebBrowser control. Toolbar buttons are matched by
 * key string to the control's navigation calls, and the address box navigates on a click or on
 * Enter. Each of these enables a timer that shows Working... in the caption while the control is
 * busy, then the page title. Resizing fits the address box and the page to the client area. Quit
 * is reached through Alt+Q, which is switched off while focus is in the page.
 */
#include "browser.h"

#include <QApplication>
#include <QPointer>
#include <QShortcut>
#include <cmath>

namespace zorva::shell {

namespace {
const Props Grey{.back = LightGrey};
const Font Title = bold(13.5);

// A control's place in picAddress's scale, and back to twips.
double scaleTop(const QWidget* c) { return twips(c->y()) / frmBrowser::AddressScaleY; }
double scaleHeight(const QWidget* c) { return twips(c->height()) / frmBrowser::AddressScaleY; }
// Converts scale units back to twips, rounded to the nearest, then to pixels. x passes through
// unchanged because AddressScaleX is 1.
void moveInScale(QWidget* c, double left, double top)
{
    const int x = int(std::lround(left * frmBrowser::AddressScaleX));
    const int y = int(std::lround(top * frmBrowser::AddressScaleY));
    c->move(px(x), px(y));
}
} // namespace

frmBrowser::frmBrowser()
    : Form({.caption = "", .back = LightGrey, .icon = ":/browser/browser.svg", .place = {0, 0, 6555, 7800}, .clientSize = true})
{
    tbToolBar = make<ToolBar>("tbToolBar", "", {0, 0, 6555, 480});
    // The last argument makes these two children of the toolbar, placed in its coordinates.
    Picture1 = make<PictureBox>("Picture1", "", {5280, 0, 1335, 495}, {.border = false, .picture = ":/browser/globe.svg"}, tbToolBar);
    Label2 = make<Label>("Label2", "ZorvaBrowser 7.0", {3840, 840, 3015, 495}, {.font = bold(9.75)}, tbToolBar);
    picAddress = make<PictureBox>("picAddress", "", {0, 480, 6555, 1275}, {.back = LightGrey, .border = false, .autoSize = true});
    lblAddress = make<Label>("lblAddress", "&Address:", {45, 0, 3075, 255}, Grey, picAddress);
    cboAddress = make<ComboBox>("cboAddress", "", {0, 240, 3435, 315}, {}, picAddress);
    Label3 = make<TransparentLabel>("Label3", "ZorvaBrowser 7.0", {3600, 240, 2520, 360}, {.font = Title}, picAddress);
    frmbbrowse = make<WebBrowser>("frmbbrowse", "", {120, 2040, 6360, 5280});
    // Created disabled. The address and toolbar handlers switch it on, and on_timTimer_Timer
    // switches it off once the page is idle.
    timTimer = timer("timTimer", 5, false);
    imlIcons = new ImageList(this, QSize(24, 24));
    imlIcons->setObjectName(QStringLiteral("imlIcons"));
    Label4 = make<Label>("Label4", "&Quit", {4680, 7440, 1455, 255}, Grey);
    Label1 = make<Label>("Label1", "", {0, 0, 4335, 1875}, {.back = LightGrey, .font = Title});

    lblAddress->setProperty("Tag", QStringLiteral("&Address:"));
    alignTop(tbToolBar);
    alignTop(picAddress);
    for (const char* image : {"back", "forward", "stop", "refresh", "home", "search"})
        imlIcons->add(QStringLiteral(":/browser/%1.svg").arg(QLatin1String(image)));
    tbToolBar->setImageList(imlIcons);
    // Buttons get images 1 to 6 in the same order as the list above, so Back takes back.svg and
    // Search takes search.svg.
    int image = 0;
    for (const char* key : {"Back", "Forward", "Stop", "Refresh", "Home", "Search"})
        tbToolBar->addButton(QString::fromLatin1(key), ++image, QString::fromLatin1(key));

    on(cboAddress, &ComboBox::Click, &frmBrowser::on_cboAddress_Click);
    on(cboAddress, &ComboBox::KeyPress, &frmBrowser::on_cboAddress_KeyPress);
    on(tbToolBar, &ToolBar::ButtonClick, &frmBrowser::on_tbToolBar_ButtonClick);
    on(timTimer, &Timer::Tick, &frmBrowser::on_timTimer_Timer);
    on(frmbbrowse, &WebBrowser::DownloadComplete, &frmBrowser::on_frmbbrowse_DownloadComplete);
    on(Label4, &Label::Click, &frmBrowser::on_Label4_Click);
    // The browser covers Label4, so its access key is the way to reach it;
    // but while the user is in the page, the keys are the page's.
    Label4->leaveAccessKey();
    auto* quit = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Q), this);
    on(quit, &QShortcut::activated, &frmBrowser::on_Label4_Click);
    // A guarded pointer, so once the page is destroyed the shortcut stays enabled instead of
    // touching a dead widget.
    const QPointer<WebBrowser> page(frmbbrowse);
    connect(qApp, &QApplication::focusChanged, quit, [quit, page](QWidget*, QWidget* now) {
        // The shortcut is enabled when focus leaves the application (now is null) or lands outside
        // the page. It is disabled while the page or any of its descendants holds focus.
        quit->setEnabled(!page || !now || !(now == page || page->isAncestorOf(now)));
    });
}

void frmBrowser::on_Form_Load()
{
    rt().show(Name);
    tbToolBar->refresh();
    on_Form_Resize();
    // If lblAddress keeps its 0 top and 255-twip height, cboAddress goes to 0 + 302.2 + 15 = 317.2
    // units, about 268 twips.
    moveInScale(cboAddress, 50, scaleTop(lblAddress) + scaleHeight(lblAddress) + 15);
}

void frmBrowser::on_Form_Resize()
{
    const int w = twips(client()->width());
    const int h = twips(client()->height());
    // Too small a window asks for negative sizes: they stop at zero.
    cboAddress->resize(px(qMax(0, w - 100)), cboAddress->height());
    frmbbrowse->setWidth(w - 100);
    // With a 7800-twip client and picAddress at 480, 1275 tall, the page is 7800 - 1755 - 100 =
    // 5945 twips high. setHeight clamps negatives to zero.
    frmbbrowse->setHeight(h - (twips(picAddress->y()) + twips(picAddress->height())) - 100);
}

void frmBrowser::on_cboAddress_Click()
{
    timTimer->setEnabled(true);
    frmbbrowse->navigate(cboAddress->text());
}

void frmBrowser::on_cboAddress_KeyPress(int KeyAscii)
{
    // 13 is the carriage return that Enter sends.
    if (KeyAscii == 13)
        on_cboAddress_Click();
}

void frmBrowser::on_tbToolBar_ButtonClick(ToolButton* Button)
{
    // The timer is enabled before the key is checked, so Stop disables it again below, and an
    // unknown key leaves it to switch itself off.
    timTimer->setEnabled(true);
    const QString key = Button->key();
    if (key == QLatin1String("Back")) {
        frmbbrowse->goBack();
    } else if (key == QLatin1String("Forward")) {
        frmbbrowse->goForward();
    } else if (key == QLatin1String("Refresh")) {
        frmbbrowse->refresh();
    } else if (key == QLatin1String("Home")) {
        frmbbrowse->goHome();
    } else if (key == QLatin1String("Search")) {
        frmbbrowse->goSearch();
    } else if (key == QLatin1String("Stop")) {
        timTimer->setEnabled(false);
        frmbbrowse->stop();
        setCaption(frmbbrowse->locationName());
    }
}

void frmBrowser::on_timTimer_Timer()
{
    if (frmbbrowse->busy()) {
        setCaption(QStringLiteral("Working..."));
    } else {
        // Polling ends here; locationName is empty while no page has been loaded.
        timTimer->setEnabled(false);
        setCaption(frmbbrowse->locationName());
    }
}

void frmBrowser::on_frmbbrowse_DownloadComplete()
{
    setCaption(frmbbrowse->locationName());
}

void frmBrowser::on_Label4_Click()
{
    rt().end();
}

} // namespace zorva::shell
