#include "webbrowser.h"
#include "platform/host/host.h"
#include "platform/statements/services.h"
#include "platform/base/twips.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QFileInfo>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

// Qt's own (exported) hooks for the context that every GL context of the
// program shares with; Qt makes it only when told so before the program starts.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace zorva {

namespace {
const char* const DefaultSearchPage = "https://duckduckgo.com/";

// A page's own dialogs go through the host like every other message, and
// none of them holds up more than the browser's own window.
class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, WebBrowser* browser, QObject* parent)
        : QWebEnginePage(profile, parent), m_browser(browser) {}
protected:
    void javaScriptAlert(const QUrl&, const QString& text) override { m_browser->pageDialog(text, MsgOk); }
    bool javaScriptConfirm(const QUrl&, const QString& text) override
    {
        return m_browser->pageDialog(text, MsgQuestion) == ResultYes;
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    // What a page writes to its console is the page's business, not the
    // program's output (the engine's own error pages write there too).
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override
    {
        const QString file = host().openFileName(QStringLiteral("Open"), {}, {});
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
private:
    WebBrowser* m_browser;
};

// Links that ask for a new window open in this one. The engine asks only
// for those the user clicked: pages may not open windows on their own.
class View : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;
protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return this; }
};
bool softwareGl(QOpenGLContext* context)
{
    if (!context->isValid())
        return true;
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!context->makeCurrent(&surface))
        return true;
    const auto* renderer = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    const QByteArray name = renderer ? QByteArray(renderer).toLower() : QByteArray();
    context->doneCurrent();
    return name.isEmpty() || name.contains("llvmpipe") || name.contains("softpipe") || name.contains("software");
}
} // namespace

QString WebBrowser::engineProblem()
{
    // Chromium refuses to start its sandbox as root; only then is it switched off.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine draws through a context shared with Qt's; a program that
    // loads the engine late has none yet, and the engine would crash.
    if (!qt_gl_global_share_context() && qApp) {
        if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        auto* shared = new QOpenGLContext(qApp);
        shared->create();
        qt_gl_set_global_share_context(shared);
        // On a software renderer (a virtual display, no GPU driver) the
        // engine's GPU path draws nothing; its own software path does.
        if (softwareGl(shared) && !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("-gpu"))) {
            const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + (flags.isEmpty() ? "" : " ") + "--disable-gpu");
        }
    }
    // The engine aborts the whole process when its helper program is missing.
    QString helper = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    if (helper.isEmpty())
        helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    const QFileInfo fi(helper);
    if (!fi.isFile() || !fi.isExecutable())
        return QStringLiteral("The browser engine's helper program %1 is missing.").arg(helper);
    return {};
}

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent)
{
    engineProblem();
    const QString search = qEnvironmentVariable("ZORVA_SEARCH_PAGE");
    m_searchPage = QUrl::fromUserInput(search.isEmpty() ? QString::fromLatin1(DefaultSearchPage) : search);

    m_profile = new QWebEngineProfile(this);   // no storage name: off the record
    QWebEngineSettings* s = m_profile->settings();
    // A page reads local files only when the user opened that file himself.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &WebBrowser::offerDownload);

    m_view = new View(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setPage(new Page(m_profile, this, m_view));
    // Whether the user has lately pressed something in the page: only then
    // is a download the page starts the user's own.
    watchInput(m_view);
    connect(m_view, &QWebEngineView::loadStarted, this, [this] {
        m_requested = false;
        m_busy = true;
    });
    connect(m_view, &QWebEngineView::loadFinished, this, [this] {
        m_busy = false;
        emit DownloadComplete();
    });
    setFocusProxy(m_view);
}

WebBrowser::~WebBrowser()
{
    // The page must go before its profile.
    delete m_view;
    m_view = nullptr;
}

void WebBrowser::load(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return;
    // A web address needs a host: "http://" alone goes nowhere.
    if (url.host().isEmpty() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        return;
    request();
    m_userUrl = url;
    m_view->load(url);
}

void WebBrowser::request()
{
    // Busy from the request on; a request the engine drops without ever
    // starting a load does not leave the control busy.
    m_busy = true;
    m_requested = true;
    // The user goes somewhere: what the page was stopped from doing, the
    // next one may do again, once it is there. Until then the old page may
    // still be running (a page stuck in a loop holds its successor up).
    m_leftPage = shownPage();
    m_leaving = true;
    QTimer::singleShot(RequestGrace, this, [this] {
        if (m_requested) {
            m_requested = false;
            m_busy = false;
        }
    });
}

void WebBrowser::navigate(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return;
    load(QUrl::fromUserInput(text));
}

void WebBrowser::goBack()
{
    if (m_view->history()->canGoBack()) {
        request();
        m_view->back();
    }
}

void WebBrowser::goForward()
{
    if (m_view->history()->canGoForward()) {
        request();
        m_view->forward();
    }
}

void WebBrowser::goHome() { load(homePage()); }
void WebBrowser::goSearch() { load(m_searchPage); }

void WebBrowser::refresh()
{
    if (m_view->url().isEmpty())
        return;
    request();
    m_view->reload();
}

void WebBrowser::stop()
{
    m_view->stop();
    m_requested = false;
    m_busy = false;
}

QString WebBrowser::locationName() const
{
    if (m_view->url().isEmpty())
        return {};
    return m_view->title();
}

QString WebBrowser::locationURL() const
{
    return m_view->url().toString();
}

int WebBrowser::widthTwips() const { return m_widthTwips; }
int WebBrowser::heightTwips() const { return m_heightTwips; }

void WebBrowser::setWidth(int twips)
{
    m_widthTwips = qMax(0, twips);
    resize(px(m_widthTwips), height());
}

void WebBrowser::setHeight(int twips)
{
    m_heightTwips = qMax(0, twips);
    resize(width(), px(m_heightTwips));
}

void WebBrowser::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Sized from outside (the declaration): take the twips from the pixels.
    if (e->size().width() != px(m_widthTwips))
        m_widthTwips = twips(e->size().width());
    if (e->size().height() != px(m_heightTwips))
        m_heightTwips = twips(e->size().height());
    m_view->setGeometry(rect());
}

QUrl WebBrowser::homePage()
{
    return QUrl(QStringLiteral("qrc:/browser/home.html"));
}

void WebBrowser::watchInput(QObject* o)
{
    o->installEventFilter(this);
    for (QObject* child : o->children())
        if (child->isWidgetType())
            watchInput(child);
}

bool WebBrowser::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::ChildAdded:
        // The engine puts in its own widget for the page once it has one.
        if (QObject* child = static_cast<QChildEvent*>(e)->child(); child->isWidgetType())
            watchInput(child);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        m_lastInput.start();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

bool WebBrowser::byTheUser(const QUrl& url) const
{
    // As long as the engine lets a page act on a click or key of the user's.
    constexpr qint64 Activation = 5000;
    return url == m_userUrl || (m_lastInput.isValid() && m_lastInput.elapsed() < Activation);
}

QString WebBrowser::shownPage() const
{
    // The history moves on only once a new page has taken the old one's place.
    const QWebEngineHistory* h = m_view->history();
    return QStringLiteral("%1 %2 %3").arg(h->count()).arg(h->currentItemIndex()).arg(h->currentItem().url().toString());
}

int WebBrowser::pageDialog(const QString& text, int style)
{
    const int dismissed = style == MsgQuestion ? ResultNo : ResultOk;
    // One box at a time: a page that asks again meanwhile is not heard.
    if (m_leaving && shownPage() != m_leftPage) {
        m_leaving = false;
        m_pageDialogs = 0;
        m_quiet = false;
    }
    if (m_quiet || m_asking)
        return dismissed;
    ++m_pageDialogs;
    bool quiet = false;
    int result = dismissed;
    QPointer<WebBrowser> alive(this);
    m_asking = true;
    try {
        result = host().pageMessageBox(this, text, style, app().title, m_pageDialogs >= 2, &quiet);
    } catch (...) {
        // The program ended meanwhile; nothing may be thrown through the engine.
    }
    if (!alive)
        return dismissed;
    m_asking = false;
    m_quiet = m_quiet || quiet;
    return result;
}

QString WebBrowser::downloadFolder() const
{
    if (!m_downloadFolder.isEmpty())
        return m_downloadFolder;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString WebBrowser::safeFileName(const QString& proposed)
{
    QString name = proposed;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    // Not hidden, and no dots or blanks at either end.
    auto trimmable = [](QChar c) { return c == QLatin1Char('.') || c.isSpace(); };
    while (!name.isEmpty() && trimmable(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && trimmable(name.back()))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("download");
    // File systems take 255 bytes; the suffix stays.
    const QString suffix = QFileInfo(name).suffix();
    while (name.toUtf8().size() > 240 && name.size() > suffix.size() + 2)
        name.remove(name.size() - suffix.size() - 2, 1);
    // A file manager runs these, or offers to, when they are opened.
    static const QStringList runnable{
        QStringLiteral("desktop"),
        QStringLiteral("sh"),
        QStringLiteral("bash"),
        QStringLiteral("zsh"),
        QStringLiteral("csh"),
        QStringLiteral("ksh"),
        QStringLiteral("fish"),
        QStringLiteral("command"),
        QStringLiteral("run"),
        QStringLiteral("bin"),
        QStringLiteral("appimage"),
        QStringLiteral("py"),
        QStringLiteral("pl"),
        QStringLiteral("rb"),
        QStringLiteral("php"),
        QStringLiteral("js"),
        QStringLiteral("jar"),
        QStringLiteral("exe"),
        QStringLiteral("com"),
        QStringLiteral("bat"),
        QStringLiteral("cmd"),
        QStringLiteral("scr"),
        QStringLiteral("msi"),
        QStringLiteral("ps1"),
        QStringLiteral("vbs"),
        QStringLiteral("deb"),
        QStringLiteral("rpm"),
        QStringLiteral("service"),
        QStringLiteral("so"),
        QStringLiteral("directory"),
    };
    if (runnable.contains(suffix.toLower()))
        name += QStringLiteral(".download");
    return name;
}

namespace {
// name, or name with " (2)", " (3)"... before its suffix, whichever is not taken.
QString unusedPath(const QDir& folder, const QString& name)
{
    const QFileInfo fi(name);
    QString path = folder.filePath(name);
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n) {
        const QString numbered = fi.suffix().isEmpty()
            ? QStringLiteral("%1 (%2)").arg(name).arg(n)
            : QStringLiteral("%1 (%2).%3").arg(fi.completeBaseName()).arg(n).arg(fi.suffix());
        path = folder.filePath(numbered);
    }
    return path;
}
} // namespace

void WebBrowser::offerDownload(QWebEngineDownloadRequest* download)
{
    if (download->page() != m_view->page() || download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // One at a time: while the user is asked about one, others are refused.
    if (m_asking) {
        download->cancel();
        return;
    }
    const QString folder = downloadFolder();
    const QString name = safeFileName(download->downloadFileName());
    QPointer<WebBrowser> alive(this);
    QPointer<QWebEngineDownloadRequest> request(download);
    QString target;
    if (byTheUser(download->url())) {
        // Nothing is written until the user has chosen where.
        m_asking = true;
        try {
            target = host().saveFileName(QStringLiteral("Save As"), QDir(folder).filePath(name));
        } catch (...) {
            target.clear();
        }
        if (!alive || !request)
            return;
        m_asking = false;
    } else {
        // The page started it on its own: the user is asked first, and the
        // file goes to the downloads folder under a name that is safe.
        QDir().mkpath(folder);
        const QString proposed = unusedPath(QDir(folder), name);
        const int r = pageDialog(QStringLiteral("This page wants to save the file \"%1\" in %2.\nSave it?")
                                     .arg(QFileInfo(proposed).fileName(), QDir::toNativeSeparators(folder)),
                                 MsgQuestion);
        if (!alive || !request)
            return;
        if (r == ResultYes)
            target = proposed;
    }
    if (target.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo fi(target);
    download->setDownloadDirectory(fi.absolutePath());
    download->setDownloadFileName(fi.fileName());
    download->accept();
}

} // namespace zorva
