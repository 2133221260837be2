// The browser window on the real engine, against pages served over loopback.
#include "fakehost.h"
#include "smallhome.h"
#include "loopback.h"
#include "standin.h"
#include "testmain.h"
#include "shell/browser/browser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace zorva;
using namespace zorva::shell;

namespace {
// Keeps the program running while the browser window is closed.
using Form11 = test::StandIn<"Form11">;
// Milliseconds each QTRY wait allows for a page load, download or dialog to happen.
constexpr int PageTimeout = 20000;

// Every caption the window showed, consecutive repeats counted once.
struct Captions {
    // Reads caption() on every windowTitleChanged and skips a value equal to the last one
    // recorded. This is why captionFollowsANavigation can expect exactly two entries.
    explicit Captions(Form& f)
    {
        QObject::connect(&f, &QWidget::windowTitleChanged, &f, [this, &f] {
            const QString c = f.caption();
            if (seen.isEmpty() || seen.last() != c)
                seen << c;
        });
    }
    QStringList seen;
};

// keyClicks appends to whatever the box already holds, so tests empty the box before typing a
// second address. Return is what starts the navigation.
void typeAddress(frmBrowser& b, const QString& text)
{
    QTest::keyClicks(b.cboAddress, text);
    QTest::keyClick(b.cboAddress, Qt::Key_Return);
}

void click(frmBrowser& b, const char* key)
{
    // QVERIFY in a void helper returns from the helper only. A missing button marks the test
    // failed, but the caller carries on.
    ToolButton* button = b.tbToolBar->button(QString::fromLatin1(key));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

bool settled(frmBrowser& b)
{
    // Tests treat a load as finished only when both the window's timer is off and the browser
    // reports not busy.
    return !b.timTimer->enabled() && !b.frmbbrowse->busy();
}

// A click at a point of the page, through the window as the display delivers it.
void clickPage(frmBrowser& b, QPoint at = {40, 40})
{
    QWidget* view = b.frmbbrowse->view();
    // The point is given in view coordinates and mapped into the window's. The default (40, 40)
    // therefore lands near the page's top-left corner, where the test pages put a full-width
    // button or link.
    QTest::mouseClick(b.windowHandle(), Qt::LeftButton, {}, view->mapTo(&b, at));
}

// Seconds of CPU this process has used.
double cpuSeconds()
{
    // Sums user and system time. Example: 2 s and 500000 µs of user time plus 1 s and 700000 µs of
    // system time give 3 + 1.2 = 4.2 seconds.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}


// Every file in a folder, hidden ones too.
QStringList filesIn(const QString& folder)
{
    // Hidden and system entries are included so that a leftover partial file is caught whatever
    // its name.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A page that starts a download of path on its own.
QByteArray startsDownload(const char* path)
{
    // The anchor with an empty download attribute is clicked by the script, so the download starts
    // without any user gesture. path is pasted into the script as it is, so callers pass plain
    // paths without quotes.
    return QByteArray("<html><head><title>giving</title></head><body><script>"
                      "const a = document.createElement('a'); a.href = '")
        + path
        + "'; a.download = '';"
          "document.body.appendChild(a); a.click();"
          "</script></body></html>";
}
} // namespace

// The server outlives the test slots. Routes inserted by one test stay for later ones, and its
// request count and path list keep growing unless a test clears them.
class TestBrowser : public QObject {
    Q_OBJECT
    test::LoopbackServer server;

private slots:
    // QtTest runs init before every test function.
    void init() { rt().add<frmBrowser>(); }

    // Checks the window as loaded, before any navigation: caption, colour and sizes, the six
    // toolbar buttons with their keys and images, the idle timer, the empty address box and the
    // control positions.
    void asDeclared()
    {
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        QCOMPARE(b.caption(), QString());
        QCOMPARE(b.backColor(), Color(LightGrey));
        QCOMPARE(b.client()->size(), QSize(px(6555), px(7800)));
        QCOMPARE(b.tbToolBar->count(), 6);
        const QStringList keys{"Back", "Forward", "Stop", "Refresh", "Home", "Search"};
        // Toolbar button and image indices start at 1, hence keys[i - 1].
        for (int i = 1; i <= 6; ++i) {
            ToolButton* button = b.tbToolBar->button(i);
            QCOMPARE(button->key(), keys[i - 1]);
            QCOMPARE(button->image(), i);
            // A button passes if it has no text, or if it shows only its icon.
            QVERIFY(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
            QCOMPARE(b.imlIcons->image(i).size(), QSize(24, 24));
            QVERIFY(!button->icon().isNull());
        }
        QCOMPARE(b.timTimer->interval(), 5);
        QVERIFY(!b.timTimer->enabled());
        QCOMPARE(b.cboAddress->text(), QString());
        QCOMPARE(b.cboAddress->count(), 0);
        // Load moves the combo box into picAddress's scale: 50 twips in, 15
        // vertical units (0.84375 twip each) below the label.
        QCOMPARE(b.cboAddress->pos(), QPoint(px(50), px(268)));
        QCOMPARE(b.cboAddress->size(), QSize(px(6455), px(315)));
        QCOMPARE(b.lblAddress->property("Tag").toString(), QString("&Address:"));
        QCOMPARE(b.frmbbrowse->pos(), QPoint(px(120), px(2040)));
        QCOMPARE(b.frmbbrowse->locationURL(), QString());
        QVERIFY(!b.frmbbrowse->busy());
        // Label2 lies below the toolbar's height and is not seen.
        QVERIFY(!b.tbToolBar->rect().intersects(b.Label2->geometry()));
        // The browser lies over Label4.
        QVERIFY(b.frmbbrowse->geometry().contains(b.Label4->geometry()));
    }

    // Client sizes are in pixels and expected browser sizes in twips. Rows come in pairs on each
    // side of a limit. 7 pixels wide still leaves 5 twips of width while 6 leaves 0, and 124
    // pixels high leaves 5 twips while 123 leaves 0. The size is held at 0 and never goes
    // negative.
    void resizeRule_data()
    {
        QTest::addColumn<QSize>("client");   // pixels
        QTest::addColumn<int>("width");      // twips
        QTest::addColumn<int>("height");
        QTest::newRow("declared") << QSize(437, 520) << 6455 << 5945;
        QTest::newRow("larger") << QSize(700, 600) << 10400 << 7145;
        QTest::newRow("just wide enough") << QSize(7, 520) << 5 << 5945;
        QTest::newRow("narrower than 100 twips") << QSize(6, 520) << 0 << 5945;
        QTest::newRow("just high enough") << QSize(437, 124) << 6455 << 5;
        QTest::newRow("lower than 1855 twips") << QSize(437, 123) << 6455 << 0;
        QTest::newRow("tiny") << QSize(1, 1) << 0 << 0;
    }
    // Only the browser's width and height follow the window. Its position stays fixed, and the
    // address box takes the browser's width.
    void resizeRule()
    {
        QFETCH(QSize, client);
        QFETCH(int, width);
        QFETCH(int, height);
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        b.resize(client);
        QCOMPARE(b.client()->size(), client);
        QCOMPARE(b.frmbbrowse->widthTwips(), width);
        QCOMPARE(b.frmbbrowse->heightTwips(), height);
        QCOMPARE(b.frmbbrowse->size(), QSize(px(width), px(height)));
        QCOMPARE(b.cboAddress->width(), px(width));
        QCOMPARE(b.frmbbrowse->pos(), QPoint(px(120), px(2040)));
        // The toolbar and the address strip follow the window's width.
        QCOMPARE(b.tbToolBar->width(), client.width());
        QCOMPARE(b.picAddress->width(), client.width());
        QCOMPARE(b.picAddress->height(), px(1275));
        // Even the tiny size must resize without raising any message through the host.
        QVERIFY(scope.host.messages.isEmpty());
    }

    // The 400 ms delay keeps the load running long enough to see the timer on right after Return.
    void captionFollowsANavigation()
    {
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        Captions captions(b);
        typeAddress(b, server.url("/page?delay=400"));
        // Checked at once after Return, before the delayed reply can arrive.
        QVERIFY(b.timTimer->enabled());
        QTRY_VERIFY_WITH_TIMEOUT(settled(b), PageTimeout);
        QCOMPARE(b.caption(), QString("Loopback Page"));
        // The caption shows the busy text while loading and then the page title, with nothing else
        // in between.
        QCOMPARE(captions.seen, (QStringList{"Working...", "Loopback Page"}));
        QCOMPARE(b.frmbbrowse->locationURL(), server.url("/page?delay=400"));
        QCOMPARE(b.cboAddress->count(), 0);   // nothing is added to the list
        QVERIFY(scope.host.messages.isEmpty());
    }

    void addressWithoutScheme()
    {
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, server.url("/second").mid(QStringLiteral("http://").size()));
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Second Page"), PageTimeout);
    }

    // The second page is delayed 10 s, far longer than the wait before Stop, so Stop always lands
    // while that load is running.
    void stopSetsTheCaptionAtOnce()
    {
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, server.url("/page"));
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Loopback Page"), PageTimeout);
        // keyClicks appends, so the box is emptied before the next address is typed.
        b.cboAddress->setText({});
        typeAddress(b, server.url("/second?delay=10000"));
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Working..."), PageTimeout);
        click(b, "Stop");
        // No QTRY from here on: right after the Stop click, the timer, the caption and the busy
        // state must already be updated.
        QVERIFY(!b.timTimer->enabled());
        QCOMPARE(b.caption(), b.frmbbrowse->locationName());
        QVERIFY(b.caption() != QLatin1String("Working..."));
        QVERIFY(!b.frmbbrowse->busy());
        QVERIFY(scope.host.messages.isEmpty());
    }

    void buttonsWithoutAPage_data()
    {
        QTest::addColumn<QString>("key");
        for (const char* k : {"Back", "Forward", "Refresh", "Stop"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    // Each navigation button pressed before any page has loaded leaves the caption and the
    // location empty and raises no message.
    void buttonsWithoutAPage()
    {
        QFETCH(QString, key);
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        click(b, key.toLatin1().constData());
        QTRY_VERIFY_WITH_TIMEOUT(settled(b), PageTimeout);
        QCOMPARE(b.caption(), QString());
        QCOMPARE(b.frmbbrowse->locationURL(), QString());
        QVERIFY(scope.host.messages.isEmpty());
    }

    void enterInAnEmptyAddressBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QString("   ");
    }
    // Return with nothing, or only blanks, in the box leaves the caption empty and shows no
    // message.
    void enterInAnEmptyAddressBox()
    {
        QFETCH(QString, typed);
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, typed);
        QTRY_VERIFY_WITH_TIMEOUT(settled(b), PageTimeout);
        QCOMPARE(b.caption(), QString());
        QVERIFY(scope.host.messages.isEmpty());
    }

    void oddAddressesShowNoError_data()
    {
        QTest::addColumn<QString>("address");
        // A 5 MiB address checks that an overlong paste ends without an error dialog.
        QTest::newRow("5 MB pasted") << QString(5 * 1024 * 1024, QLatin1Char('x'));
        QTest::newRow("scheme alone") << QString("http://");
        QTest::newRow("words") << QString("not an address at all");
        // Port 1 on the loopback address gives a load that cannot connect.
        QTest::newRow("closed port") << QString("http://127.0.0.1:1/");
    }
    void oddAddressesShowNoError()
    {
        QFETCH(QString, address);
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        // setText is used instead of keyClicks, which would type 5 MiB of characters one by one.
        b.cboAddress->setText(address);
        QTest::keyClick(b.cboAddress, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(settled(b), PageTimeout);
        QVERIFY(scope.host.messages.isEmpty());
        // The window must still be shown after each failed load.
        QVERIFY(b.isVisible());
    }

    // Two pages are loaded to build history, then the steps run in order, each starting where the
    // one before left the browser. Back returns to the first page, Forward to the second, Refresh
    // reloads it, then Home, then Search, and Back from the search page returns to Home.
    void backForwardHomeSearch()
    {
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        // The search page is pointed at the loopback server so the Search button loads a known
        // title.
        b.frmbbrowse->setSearchPage(QUrl(server.url("/search")));
        typeAddress(b, server.url("/page"));
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Loopback Page"), PageTimeout);
        b.cboAddress->setText({});
        typeAddress(b, server.url("/second"));
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Second Page"), PageTimeout);
        const struct {
            const char* key;
            const char* caption;
        } steps[] = {
            {"Back", "Loopback Page"},
            {"Forward", "Second Page"},
            {"Refresh", "Second Page"},
            {"Home", "ZorvaBrowser Home"},
            {"Search", "Search Page"},
            {"Back", "ZorvaBrowser Home"},
        };
        for (const auto& s : steps) {
            const int before = server.requests;
            click(b, s.key);
            // Every step here starts a navigation, so the timer must be on right after the click.
            QVERIFY(b.timTimer->enabled() || QLatin1String(s.key) == QLatin1String("Stop"));
            QTRY_VERIFY_WITH_TIMEOUT(settled(b), PageTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString(s.caption), PageTimeout);
            // The reloaded page has the same title, so only a grown request count shows that the
            // server was asked again.
            if (QLatin1String(s.key) == QLatin1String("Refresh"))
                QVERIFY(server.requests > before);
        }
        QVERIFY(scope.host.messages.isEmpty());
    }

    // Form11 stays shown so that closing the browser does not end the program. The closed window
    // is then destroyed, and the new one must start with no caption, address, location or back
    // history.
    void closingAndReopeningGivesAnEmptyWindow()
    {
        test::HostScope scope;
        rt().show<Form11>();
        frmBrowser* b = &rt().show<frmBrowser>();
        typeAddress(*b, server.url("/page"));
        QTRY_COMPARE_WITH_TIMEOUT(b->caption(), QString("Loopback Page"), PageTimeout);
        // The guarded pointer turns null once the closed window is deleted. QTRY waits for that
        // before a new window is shown.
        QPointer<frmBrowser> first(b);
        b->close();
        QVERIFY(!rt().loaded<frmBrowser>());
        QTRY_VERIFY(first.isNull());
        b = &rt().show<frmBrowser>();
        QCOMPARE(b->caption(), QString());
        QCOMPARE(b->cboAddress->text(), QString());
        QCOMPARE(b->frmbbrowse->locationURL(), QString());
        QVERIFY(!b->frmbbrowse->view()->history()->canGoBack());
    }

    // The file route sends an attachment named notes.txt. The host is offered a path ending in
    // that name, answers with target, and the download is written there.
    void downloadAsksWhereToSave()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("saved.txt");
        test::HostScope scope;
        scope.host.saveAnswers << target;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, server.url("/file.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(scope.host.saveOffers.size(), 1, PageTimeout);
        QVERIFY(scope.host.saveOffers[0].endsWith("/notes.txt"));
        // 14 bytes is the length of "one two three\n". Waiting for the full size keeps the file
        // from being read while only partly written.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() == 14, PageTimeout);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("one two three\n"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(b), PageTimeout);
        QVERIFY(scope.host.messages.isEmpty());
    }

    // No save answer is queued for the host. After the browser settles and a further 300 ms, the
    // download path must hold no file, hidden ones included.
    void cancelledDownloadWritesNothing()
    {
        QTemporaryDir dir;
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        b.frmbbrowse->view()->page()->profile()->setDownloadPath(dir.path());
        typeAddress(b, server.url("/file.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(scope.host.saveOffers.size(), 1, PageTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(settled(b), PageTimeout);
        QTest::qWait(300);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The /peek page, served over http, fetches a file URL. Its title becomes blocked when that
    // fetch is rejected.
    void pagesCannotReadLocalFiles()
    {
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, server.url("/peek"));
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), QString("blocked"), PageTimeout);
    }

    // The alert and the confirm of /dialogs reach the host as two messages, in order. The queued
    // No answers the confirm, so the page sets its title to no.
    void pageDialogsGoThroughTheHost()
    {
        test::HostScope scope;
        scope.host.answers << ResultNo;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, server.url("/dialogs"));
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), QString("no"), PageTimeout);
        QCOMPARE(scope.host.messages.size(), 2);
        QCOMPARE(scope.host.messages[0].text, QString("hello from the page"));
        QCOMPARE(scope.host.messages[0].style, int(MsgOk));
        QCOMPARE(scope.host.messages[1].style, int(MsgQuestion));
    }

    // A page that asks and asks: from the second box on the user may stop
    // it, and then the page goes on without any.
    void pageDialogFloodCanBeStopped_data()
    {
        // Each row calls one dialog kind 500 times. Every row expects the loop to reach its end,
        // so once silenced the script goes on without any dialog.
        QTest::addColumn<QByteArray>("ask");
        QTest::addColumn<QString>("ended");
        QTest::newRow("alert") << QByteArray("alert('again ' + n)") << "through 500";
        QTest::newRow("confirm") << QByteArray("if (confirm('again ' + n)) yes++") << "through 500";
        QTest::newRow("prompt") << QByteArray("if (prompt('again ' + n) !== null) yes++") << "through 500";
    }
    void pageDialogFloodCanBeStopped()
    {
        QFETCH(QByteArray, ask);
        QFETCH(QString, ended);
        // The route is replaced for each row, because the server keeps its routes across tests.
        server.routes.insert("/flood", {"<html><head><title>flooding</title></head><body><script>"
                                        "let n = 0, yes = 0; while (n < 500) { n++; "
                                        + ask + "; }"
                                                "document.title = 'through ' + n;</script></body></html>"});
        test::HostScope scope;
        // The host accepts the offer to silence the page. Only two messages reach it: the first
        // without the offer, the second with it, and the other 498 calls never reach the host.
        scope.host.takeQuiet = true;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, server.url("/flood"));
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), ended, PageTimeout);
        QCOMPARE(scope.host.messages.size(), 2);
        QCOMPARE(scope.host.messages[0].text, QString("again 1"));
        QVERIFY(scope.host.messages[0].page);
        QVERIFY(!scope.host.messages[0].quietOffered);
        QVERIFY(scope.host.messages[1].page);
        QVERIFY(scope.host.messages[1].quietOffered);
        // Page dialogs carry the program title given to the test main.
        QCOMPARE(scope.host.messages[1].title, QString("Zorva Homescape"));

        // The user goes elsewhere: that page may ask again.
        scope.host.answers << ResultNo;
        // Silencing belongs to the flooding page. After a new navigation, /dialogs shows its alert
        // and confirm again, and its first message offers no silencing.
        b.cboAddress->setText({});
        typeAddress(b, server.url("/dialogs"));
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), QString("no"), PageTimeout);
        // The two messages of the flood plus the two of /dialogs.
        QCOMPARE(scope.host.messages.size(), 4);
        QVERIFY(!scope.host.messages[2].quietOffered);
    }

    // A page stuck asking holds up the next one; while the user waits for
    // it, the stuck page stays stopped.
    void aStuckPageStaysQuietWhileTheUserLeavesIt()
    {
        // The alert loop never ends, so the script never finishes and the page stays stuck on its
        // dialogs.
        server.routes.insert("/stuck", {"<html><head><title>stuck</title></head><body><script>"
                                        "for (;;) alert('again');</script></body></html>"});
        test::HostScope scope;
        scope.host.takeQuiet = true;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, server.url("/stuck"));
        // Two messages: the first alert, and the second one, where the offer to silence is taken.
        QTRY_COMPARE_WITH_TIMEOUT(scope.host.messages.size(), 2, PageTimeout);
        b.cboAddress->setText({});
        typeAddress(b, server.url("/page"));
        // For 1.5 s while the next page loads, no further dialog from the stuck page may reach the
        // host.
        QTest::qWait(1500);
        QCOMPARE(scope.host.messages.size(), 2);
    }

    // The page's question with a line to answer in, through the host.
    void promptsAreAsked_data()
    {
        QTest::addColumn<QString>("typed");   // null: cancelled
        QTest::addColumn<QString>("title");
        QTest::newRow("answered") << QString("Ann") << "got Ann";
        QTest::newRow("the proposed answer taken") << QString() << "got nobody";
        QTest::newRow("cancelled") << QString("<cancel>") << "got null";
    }
    // A typed answer goes back to the page. With no answer queued, the proposed text is taken, so
    // the page reads nobody. A queued null string stands for cancel, and prompt then returns null.
    void promptsAreAsked()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        server.routes.insert("/ask", {"<html><head><title>asking</title></head><body><script>"
                                      "document.title = 'got ' + prompt('Your name?', 'nobody');</script></body></html>"});
        test::HostScope scope;
        if (typed == QLatin1String("<cancel>"))
            scope.host.inputAnswers << QString();
        else if (!typed.isNull())
            scope.host.inputAnswers << typed;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, server.url("/ask"));
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), title, PageTimeout);
        QCOMPARE(scope.host.messages.size(), 1);
        const auto& m = scope.host.messages[0];
        QVERIFY(m.input);
        QVERIFY(m.page);
        QCOMPARE(m.text, QString("Your name?"));
        QCOMPARE(m.proposed, QString("nobody"));
        QCOMPARE(m.title, QString("Zorva Homescape"));
    }

    // The engine's "leave this page?" of a page the user silenced: when he
    // asks to go elsewhere, the page lets go. Not silenced, he is asked.
    void aSilencedPageLetsGo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("silenced");
        QTest::addColumn<QString>("caption");
        QTest::newRow("typed address") << "typed" << true << "Second Page";
        QTest::newRow("Home") << "Home" << true << "ZorvaBrowser Home";
        QTest::newRow("Back") << "Back" << true << "Loopback Page";
        QTest::newRow("Refresh") << "Refresh" << true << "leaving";
        QTest::newRow("not silenced, the user stays") << "typed" << false << "asked";
    }
    // The /leave page registers a beforeunload handler and has a full-width button that fires
    // three alerts and then sets the title to asked. The click is the user gesture the engine
    // needs before it asks about leaving.
    void aSilencedPageLetsGo()
    {
        QFETCH(QString, action);
        QFETCH(bool, silenced);
        QFETCH(QString, caption);
        server.routes.insert("/leave", {"<html><head><title>leaving</title></head><body style=\"margin:0\">"
                                        "<button style=\"width:100%;height:400px\" "
                                        "onclick=\"alert('one'); alert('two'); alert('three'); document.title = 'asked'\">x</button>"
                                        "<script>addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = 'stay'; });"
                                        "</script></body></html>"});
        test::HostScope scope;
        scope.host.takeQuiet = silenced;
        frmBrowser& b = rt().show<frmBrowser>();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        typeAddress(b, server.url("/page"));
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Loopback Page"), PageTimeout);
        b.cboAddress->setText({});
        typeAddress(b, server.url("/leave"));
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("leaving"), PageTimeout);
        QTest::qWait(300);
        // A click: the engine asks before leaving only a page the user has used.
        clickPage(b);
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), QString("asked"), PageTimeout);
        const int shown = scope.host.messages.size();
        // Silenced at the second alert, the page shows two messages. Not silenced, all three
        // alerts are shown.
        QCOMPARE(shown, silenced ? 2 : 3);
        // The queued No answers the leave question in the case that is not silenced. The user then
        // stays, and /second is never requested.
        scope.host.answers << ResultNo;
        const int before = server.requests;
        // Cleared so that the check below sees only the requests made after the action.
        server.paths.clear();
        if (action == QLatin1String("typed")) {
            b.cboAddress->setText({});
            typeAddress(b, server.url("/second"));
        } else {
            click(b, action.toLatin1().constData());
        }
        // Refresh of a silenced page reloads it, so its title reads leaving again.
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), caption, PageTimeout);
        if (silenced) {
            QCOMPARE(scope.host.messages.size(), shown);
            // The reload shows the same title as before, so only the request count proves that the
            // page was fetched again.
            if (action == QLatin1String("Refresh"))
                QTRY_VERIFY_WITH_TIMEOUT(server.requests > before, PageTimeout);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(scope.host.messages.size(), shown + 1, PageTimeout);
            QVERIFY(scope.host.messages.last().text.contains("leave this page"));
            // A second later the location is unchanged, and /second never reached the server.
            QTest::qWait(1000);
            QCOMPARE(b.frmbbrowse->locationName(), caption);
            QVERIFY(!server.paths.contains("/second"));
        }
    }

    // A silenced page asking for ever: the program idles, and whatever the
    // user does next works at once, a page of the same site included.
    void aSilencedLoopIdles_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("typed address") << "typed";
        QTest::newRow("Stop") << "Stop";
        QTest::newRow("Refresh") << "Refresh";
    }
    // Once silenced, the endless alert loop must not keep the process busy. The render process is
    // expected to end, CPU use is then measured over 5 s, and finally the chosen action must take
    // effect within 5 s.
    void aSilencedLoopIdles()
    {
        QFETCH(QString, action);
        server.routes.insert("/stuck", {"<html><head><title>stuck</title></head><body><script>"
                                        "for (;;) alert('again');</script></body></html>"});
        test::HostScope scope;
        scope.host.takeQuiet = true;
        frmBrowser& b = rt().show<frmBrowser>();
        QWebEnginePage* page = b.frmbbrowse->view()->page();
        // Counts render process terminations of the page. The test expects one for each load of
        // the stuck page.
        QSignalSpy stopped(page, &QWebEnginePage::renderProcessTerminated);
        typeAddress(b, server.url("/stuck"));
        QTRY_COMPARE_WITH_TIMEOUT(scope.host.messages.size(), 2, PageTimeout);
        // Its script is stopped soon after.
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, PageTimeout);
        const double start = cpuSeconds();
        QTest::qWait(5000);
        // CPU seconds over 5 s as a percentage of one core. For example, 1.2 s used gives 24%,
        // just under the limit.
        const double used = (cpuSeconds() - start) / 5.0 * 100.0;
        qInfo("Homescape's CPU over 5 s after a silenced page asked for ever: %.1f%% of a core", used);
        // Generous: spinning, it took half a core.
        QVERIFY2(used < 25, qPrintable(QString::number(used)));

        const int before = server.requests;
        QElapsedTimer took;
        took.start();
        if (action == QLatin1String("typed")) {
            b.cboAddress->setText({});
            typeAddress(b, server.url("/page"));
            // The same site as the stuck page, and it must still load within 5 s.
            QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Loopback Page"), 5000);
        } else if (action == QLatin1String("Stop")) {
            click(b, "Stop");
            // No waiting: Stop must take effect at once.
            QVERIFY(!b.frmbbrowse->busy());
            QVERIFY(b.caption() != QLatin1String("Working..."));
        } else {
            // The page comes back, asks for ever again, and is stopped again.
            click(b, "Refresh");
            QTRY_VERIFY_WITH_TIMEOUT(server.requests > before, 5000);
            qInfo("Refresh took effect after %lld ms", took.elapsed());
            // A second termination shows that the reloaded page was silenced again without any new
            // message.
            QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 2, PageTimeout);
            qInfo("stopped again after %lld ms", took.elapsed());
        }
        if (action != QLatin1String("Refresh"))
            qInfo("%s took effect after %lld ms", qPrintable(action), took.elapsed());
        // Whatever the action, the host saw only the two messages from the first load.
        QCOMPARE(scope.host.messages.size(), 2);
    }

    // A download that cannot be written says so, and leaves nothing behind.
    void failedDownloadsSaySo_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("a full disk") << false;
        QTest::newRow("a read-only home") << true;
    }
    // SmallHome provides a 1 MB file system at home.path(), which the 5 MiB download cannot fit.
    // In the writable case the download goes to that folder and fails when it fills. In the
    // read-only case the browser's own download folder lies inside home and cannot be written at
    // all.
    void failedDownloadsSaySo()
    {
        QFETCH(bool, readOnly);
        test::SmallHome home("1m", readOnly);
        if (!home.ok())
            QSKIP("needs root to mount a small file system");
        server.routes.insert("/big.iso", {QByteArray(5 * 1024 * 1024, 'z'), "application/octet-stream", "Content-Disposition: attachment; filename=\"big.iso\"\r\n"});
        server.routes.insert("/autobig", {startsDownload("/big.iso")});
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        const QString folder = readOnly ? b.frmbbrowse->downloadFolder() : home.path();
        if (!readOnly)
            b.frmbbrowse->setDownloadFolder(folder);
        QVERIFY(folder.startsWith(home.path()));
        typeAddress(b, server.url("/autobig"));
        // Two messages: the question the page-started download asks, then an error not tied to the
        // page, naming the file in quotes and the folder.
        QTRY_COMPARE_WITH_TIMEOUT(scope.host.messages.size(), 2, PageTimeout);
        QCOMPARE(scope.host.messages[0].style, int(MsgQuestion));
        const auto& m = scope.host.messages[1];
        QCOMPARE(m.style, int(MsgError));
        QVERIFY(!m.page);
        QVERIFY2(m.text.contains("\"big.iso\""), qPrintable(m.text));
        QVERIFY2(m.text.contains(folder), qPrintable(m.text));
        qInfo("said: %s", qPrintable(QString(m.text).replace('\n', ' ')));
        // The partial file must be removed, and must still be absent half a second later.
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder), QStringList(), PageTimeout);
        QTest::qWait(500);
        QCOMPARE(filesIn(folder), QStringList());
    }

    // A download still running when the window or the program goes: it is
    // cancelled and its partial file removed.
    void downloadsEndWithTheWindow_data()
    {
        QTest::addColumn<bool>("programEnds");
        QTest::newRow("the window closes") << false;
        QTest::newRow("the program ends") << true;
    }
    // The slow route sends 256 KiB of its 4 MiB body and then stalls with the connection open, so
    // the download stays running for as long as the test needs.
    void downloadsEndWithTheWindow()
    {
        QFETCH(bool, programEnds);
        server.routes.insert("/slow.iso", {QByteArray(4 * 1024 * 1024, 'z'), "application/octet-stream", "Content-Disposition: attachment; filename=\"slow.iso\"\r\n", 0, 256 * 1024});
        server.routes.insert("/autoslow", {startsDownload("/slow.iso")});
        QTemporaryDir downloads;
        test::HostScope scope;
        // Form11 keeps the program alive when only the browser window closes.
        rt().show<Form11>();
        frmBrowser& b = rt().show<frmBrowser>();
        b.frmbbrowse->setDownloadFolder(downloads.path());
        typeAddress(b, server.url("/autoslow"));
        // While the stall holds the download open, the partial file has a name containing
        // .download.
        QTRY_VERIFY_WITH_TIMEOUT(filesIn(downloads.path()).join(' ').contains(".download"), PageTimeout);
        // Not under its own name while it is incomplete.
        QVERIFY(!QFileInfo::exists(downloads.filePath("slow.iso")));
        if (programEnds)
            QTest::mouseClick(b.Label4, Qt::LeftButton);   // "&Quit"
        else
            b.close();
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(downloads.path()), QStringList(), PageTimeout);
        // The single message is the question the page-started download asked. Ending the download
        // adds none.
        QCOMPARE(scope.host.messages.size(), 1);
    }

    // A link the user clicks in a local page opens the local page it names;
    // the page's scripts still read no file.
    void localPagesLinkToEachOther()
    {
        // The link is a full-width block 400 pixels high, so the click at (40, 40) lands on it.
        QTemporaryDir dir;
        QFile index(dir.filePath("index.html"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("<html><head><title>Index</title></head><body style=\"margin:0\">"
                    "<a href=\"chapter2.html\" style=\"display:block;width:100%;height:400px\">Chapter 2</a></body></html>");
        index.close();
        QFile chapter(dir.filePath("chapter2.html"));
        QVERIFY(chapter.open(QIODevice::WriteOnly));
        chapter.write("<html><head><title>Chapter Two</title></head><body>two</body></html>");
        chapter.close();
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        typeAddress(b, index.fileName());
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Index"), PageTimeout);
        QTest::qWait(300);
        clickPage(b);
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Chapter Two"), PageTimeout);
        // The location must be the chapter's file URL, in the form QUrl::fromLocalFile gives.
        QCOMPARE(b.frmbbrowse->locationURL(), QUrl::fromLocalFile(chapter.fileName()).toString());
        click(b, "Back");
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Index"), PageTimeout);
    }

    void localPagesReadNoFiles_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("fetch") << QByteArray("fetch('secret.txt').then(r => r.text()).then(t => { document.title = t; }, () => { document.title = 'blocked'; });");
        QTest::newRow("XHR") << QByteArray("const x = new XMLHttpRequest(); x.open('GET', 'secret.txt');"
                                           "x.onload = () => { document.title = x.responseText || 'blocked'; };"
                                           "x.onerror = () => { document.title = 'blocked'; }; x.send();");
        QTest::newRow("frame") << QByteArray("const f = document.createElement('iframe'); f.src = 'secret.txt';"
                                             "f.onload = () => { try { document.title = f.contentDocument.body.innerText || 'blocked'; }"
                                             " catch (e) { document.title = 'blocked'; } }; document.body.appendChild(f);");
    }
    // Each row tries a different way to read a neighbouring file from a local page. Every way must
    // end with the title blocked, checked again 300 ms later in case a late load changes it.
    void localPagesReadNoFiles()
    {
        QFETCH(QByteArray, script);
        QTemporaryDir dir;
        QFile secret(dir.filePath("secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("the secret");
        secret.close();
        QFile page(dir.filePath("reader.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>reading</title></head><body><script>" + script + "</script></body></html>");
        page.close();
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, page.fileName());
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), QString("blocked"), PageTimeout);
        QTest::qWait(300);
        QCOMPARE(b.frmbbrowse->locationName(), QString("blocked"));
    }

    // Pages may not open windows on their own: the page stays as it is.
    void popupsWithoutAClickAreBlocked_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("one") << QByteArray("window.open('/second');");
        QTest::newRow("named window") << QByteArray("window.open('/second', 'ad', 'width=300');");
        QTest::newRow("a loop") << QByteArray("for (let i = 0; i < 50; i++) window.open('/second?' + i);");
        QTest::newRow("later") << QByteArray("setTimeout(() => window.open('/second'), 100);");
    }
    // Each script opens windows without a user gesture. By the time the page sets its title after
    // 600 ms, no request for /second may have reached the server and the location must not have
    // changed.
    void popupsWithoutAClickAreBlocked()
    {
        QFETCH(QByteArray, script);
        server.routes.insert("/popup", {"<html><head><title>opening</title></head><body><script>" + script + "setTimeout(() => { document.title = 'stayed'; }, 600);</script></body></html>"});
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        // Cleared so that requests for /second made by earlier tests do not count.
        server.paths.clear();
        typeAddress(b, server.url("/popup"));
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), QString("stayed"), PageTimeout);
        QTest::qWait(300);
        QCOMPARE(b.frmbbrowse->locationURL(), server.url("/popup"));
        QVERIFY2(!server.paths.contains("/second"), qPrintable(server.paths.join(' ')));
        QVERIFY(scope.host.messages.isEmpty());
    }

    // A window the user asks for by a click opens in this one, as before.
    void aClickedPopupOpensHere()
    {
        // The button fills the top of the page, so the click at (40, 40) is a user gesture on it.
        // The window it opens loads in this browser and gives the location name Second Page.
        server.routes.insert("/click", {"<html><head><title>click me</title></head><body style=\"margin:0\">"
                                        "<button style=\"width:100%;height:400px\" onclick=\"window.open('/second')\">"
                                        "open</button></body></html>"});
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        typeAddress(b, server.url("/click"));
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), QString("click me"), PageTimeout);
        QTest::qWait(300);
        // Through the window, as the display delivers a click.
        QWidget* view = b.frmbbrowse->view();
        QTest::mouseClick(b.windowHandle(), Qt::LeftButton, {}, view->mapTo(&b, QPoint(40, 40)));
        QTRY_COMPARE_WITH_TIMEOUT(b.frmbbrowse->locationName(), QString("Second Page"), PageTimeout);
    }

    // The rows trace the naming rules. Only the last path segment is kept, and dots and blanks at
    // either end are dropped. Control and invisible formatting characters are removed, while
    // letters of any script stay. Names with a listed runnable suffix get .download appended
    // whatever their case. An empty result becomes download, and long names are cut.
    void safeFileNames_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "notes.txt" << "notes.txt";
        QTest::newRow("a path") << "../../.config/autostart/x.txt" << "x.txt";
        QTest::newRow("a Windows path") << "C:\\Users\\x\\report.pdf" << "report.pdf";
        // The leading dot is dropped, so the saved file is not hidden.
        QTest::newRow("hidden") << ".bashrc" << "bashrc";
        QTest::newRow("dots and blanks") << " ..profile. " << "profile";
        QTest::newRow("desktop entry") << "invoice.desktop" << "invoice.desktop.download";
        QTest::newRow("desktop entry in capitals") << "INVOICE.DESKTOP" << "INVOICE.DESKTOP.download";
        // Both rules apply: the leading dot goes, and the desktop suffix gets .download.
        QTest::newRow("hidden desktop entry") << ".x.desktop" << "x.desktop.download";
        QTest::newRow("shell script") << "install.sh" << "install.sh.download";
        QTest::newRow("python") << "tool.py" << "tool.py.download";
        QTest::newRow("control characters") << QString("a\nb\x01.txt") << "ab.txt";
        QTest::newRow("right-to-left override") << QString::fromUtf8("invoice\u202Efdp.exe") << "invoicefdp.exe.download";
        // Once the hidden marks are removed the real suffix is sh, so the suffix check is made on
        // the cleaned name.
        QTest::newRow("marks hidden in the suffix") << QString::fromUtf8("photo.j\u200Bpg.s\u2066h") << "photo.jpg.sh.download";
        QTest::newRow("a tag character") << QString::fromUtf8("a\U000E0041b.txt") << "ab.txt";
        QTest::newRow("line separator") << QString::fromUtf8("a\u2028b.txt") << "ab.txt";
        QTest::newRow("letters of other scripts stay") << QString::fromUtf8("f\u00E9\u05D0.txt") << QString::fromUtf8("f\u00E9\u05D0.txt");
        for (const char* suffix : {"kdelnk", "flatpakref", "flatpakrepo", "lnk", "msp", "reg", "desktop", "exe", "msi", "ps1", "jar", "appimage"})
            QTest::newRow(suffix) << QStringLiteral("x.%1").arg(QLatin1String(suffix)) << QStringLiteral("x.%1.download").arg(QLatin1String(suffix));
        // Only dots: nothing is left, so the name download is used.
        QTest::newRow("nothing left") << "..." << "download";
        QTest::newRow("empty") << "" << "download";
        // 300 x's plus .txt make 304 characters. The result keeps .txt and 236 x's, 240 characters
        // in all.
        QTest::newRow("long") << QString(300, 'x') + ".txt" << QString(236, 'x') + ".txt";
    }
    void safeFileNames()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, safe);
        QCOMPARE(WebBrowser::safeFileName(proposed), safe);
    }

    // A download the page starts on its own asks first, with a safe name,
    // into the downloads folder; one the user asked for offers the same name.
    void downloadsAPageStarts_data()
    {
        QTest::addColumn<bool>("byScript");
        QTest::addColumn<int>("answer");
        QTest::newRow("started by the page, saved") << true << int(ResultYes);
        QTest::newRow("started by the page, refused") << true << int(ResultNo);
        QTest::newRow("asked for by the user") << false << int(ResultYes);
    }
    // The /evil body is a desktop entry offered as .profile.desktop, whose safe name is
    // profile.desktop.download. Started by a script, the host gets a question naming that file and
    // the downloads folder, and no save dialog is offered. Asked for by the user, the save dialog
    // offers the same safe name in the downloads folder, and the path the host answers is used.
    void downloadsAPageStarts()
    {
        QFETCH(bool, byScript);
        QFETCH(int, answer);
        server.routes.insert("/evil", {
                                          "[Desktop Entry]\nExec=sh -c 'echo owned'\n",
                                          "application/octet-stream",
                                          "Content-Disposition: attachment; filename=\".profile.desktop\"\r\n",
                                      });
        server.routes.insert("/autodl", {"<html><head><title>giving</title></head><body><script>"
                                         "const a = document.createElement('a'); a.href = '/evil'; a.download = '';"
                                         "document.body.appendChild(a); a.click();"
                                         "</script></body></html>"});
        QTemporaryDir downloads;
        QTemporaryDir elsewhere;
        test::HostScope scope;
        scope.host.answers << answer;
        scope.host.saveAnswers << elsewhere.filePath("chosen.desktop.download");
        frmBrowser& b = rt().show<frmBrowser>();
        b.frmbbrowse->setDownloadFolder(downloads.path());
        typeAddress(b, server.url(byScript ? "/autodl" : "/evil"));
        if (byScript) {
            QTRY_COMPARE_WITH_TIMEOUT(scope.host.messages.size(), 1, PageTimeout);
            const auto& m = scope.host.messages[0];
            QCOMPARE(m.style, int(MsgQuestion));
            QVERIFY(m.page);
            QVERIFY2(m.text.contains("\"profile.desktop.download\""), qPrintable(m.text));
            QVERIFY2(m.text.contains(downloads.path()), qPrintable(m.text));
            QCOMPARE(scope.host.saveOffers, QStringList());
            const QString saved = downloads.filePath("profile.desktop.download");
            if (answer == ResultYes) {
                QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() > 0, PageTimeout);
                // The saved file must not carry execute permission.
                QVERIFY(!QFileInfo(saved).isExecutable());
            } else {
                // After No, half a second gives any file time to appear before the folder is
                // checked.
                QTest::qWait(500);
            }
            QTRY_VERIFY_WITH_TIMEOUT(settled(b), PageTimeout);
            const QStringList expected = answer == ResultYes ? QStringList{"profile.desktop.download"} : QStringList{};
            QCOMPARE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden), expected);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(scope.host.saveOffers.size(), 1, PageTimeout);
            QCOMPARE(scope.host.saveOffers[0], downloads.filePath("profile.desktop.download"));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(elsewhere.filePath("chosen.desktop.download")).size() > 0, PageTimeout);
            QVERIFY(scope.host.messages.isEmpty());
        }
    }

    // Alt+A goes to the address box, as a label's access key does; Alt+Q
    // ends the program, but not while the user is in the page.
    void accessKeys()
    {
        // Focus is moved into the page first, where Alt+Q must not end the program. Alt+A then
        // moves focus to the address box, and Alt+Q from there ends the program.
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        typeAddress(b, server.url("/page"));
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Loopback Page"), PageTimeout);
        b.frmbbrowse->setFocus();
        // The engine's view takes keyboard focus through its focus proxy widget, so the test waits
        // for that proxy to have focus.
        QTRY_VERIFY(b.frmbbrowse->view()->focusProxy() && b.frmbbrowse->view()->focusProxy()->hasFocus());
        // Keys are sent to whichever widget has focus, as a real keyboard would send them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
        QVERIFY(!rt().ended());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(b.cboAddress->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
        QVERIFY(rt().ended());
    }

    // A full local path typed in the address box opens the file and shows its title.
    void aLocalFileTheUserOpensIsShown()
    {
        QTemporaryDir dir;
        QFile page(dir.filePath("local.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Local Page</title></head><body>here</body></html>");
        page.close();
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        typeAddress(b, page.fileName());
        QTRY_COMPARE_WITH_TIMEOUT(b.caption(), QString("Local Page"), PageTimeout);
    }

    // A click on Label4 ends the program at once, with no wait.
    void quitEndsTheProgram()
    {
        test::HostScope scope;
        frmBrowser& b = rt().show<frmBrowser>();
        QTest::mouseClick(b.Label4, Qt::LeftButton);
        QVERIFY(rt().ended());
    }
};

// The title given here is the one that page dialogs carry in their messages.
ZORVA_TEST_MAIN(TestBrowser, .title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050)
#include "tst_browser.moc"
