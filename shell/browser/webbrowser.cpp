#include "webbrowser.h"
#include "platform/host/host.h"
#include "platform/host/services.h"
#include "platform/runtime/twips.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QFileInfo>
#include <QResizeEvent>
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

// A page's own dialogs go through the host like every other message.
class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
protected:
    void javaScriptAlert(const QUrl&, const QString& text) override { host().messageBox(text, MsgOk, app().title); }
    bool javaScriptConfirm(const QUrl&, const QString& text) override
    {
        return host().messageBox(text, MsgQuestion, app().title) == ResultYes;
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
};

// Links that ask for a new window open in this one.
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
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &WebBrowser::offerDownload);

    m_view = new View(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setPage(new Page(m_profile, m_view));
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
    m_view->load(url);
}

void WebBrowser::request()
{
    // Busy from the request on; a request the engine drops without ever
    // starting a load does not leave the control busy.
    m_busy = true;
    m_requested = true;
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

void WebBrowser::offerDownload(QWebEngineDownloadRequest* download)
{
    if (download->page() != m_view->page() || download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // Nothing is written until the user has chosen where.
    const QString suggested = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    const QString target = host().saveFileName(QStringLiteral("Save As"), suggested);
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
