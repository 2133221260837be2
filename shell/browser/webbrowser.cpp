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
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt's own (exported) hooks for the context that every GL context of the
// program shares with; Qt makes it only when told so before the program starts.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace zorva {

namespace {
const char* const DefaultSearchPage = "https://duckduckgo.com/";

// The engine writes a download under its name with ".download" added, and
// renames it when whole.
void removePartial(const QString& path)
{
    QFile::remove(path + QStringLiteral(".download"));
    QFile::remove(path);
}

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
        // The engine asks its "leave this page?" through here, in its own words.
        static const QString leave = QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
        if (text == leave)
            return m_browser->mayLeave(text);
        return m_browser->pageDialog(text, MsgQuestion) == ResultYes;
    }
    bool javaScriptPrompt(const QUrl&, const QString& text, const QString& proposed, QString* result) override
    {
        QString answer = proposed;
        if (m_browser->pageDialog(text, MsgQuestion, &answer) != ResultOk)
            return false;
        if (result)
            *result = answer;
        return true;
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && type == NavigationTypeLinkClicked && m_browser->openLocalLink(this->url(), url))
            return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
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
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (auto then = std::exchange(m_afterStop, nullptr))
            QTimer::singleShot(0, this, then);
    });
    setFocusProxy(m_view);
}

WebBrowser::~WebBrowser()
{
    // A download still running goes with the window, its partial file too.
    for (const QPointer<QWebEngineDownloadRequest>& d : std::as_const(m_downloads)) {
        if (!d || d->isFinished())
            continue;
        d->disconnect(this);
        const QString partial = QDir(d->downloadDirectory()).filePath(d->downloadFileName());
        d->cancel();
        removePartial(partial);
    }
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
    if (stopStuckPage([this, url] { load(url); }))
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
        if (stopStuckPage([this] { goBack(); }))
            return;
        request();
        m_view->back();
    }
}

void WebBrowser::goForward()
{
    if (m_view->history()->canGoForward()) {
        if (stopStuckPage([this] { goForward(); }))
            return;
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
    if (stopStuckPage([this] { refresh(); }))
        return;
    request();
    m_view->reload();
}

void WebBrowser::stop()
{
    stopStuckPage({});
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

int WebBrowser::pageDialog(const QString& text, int style, QString* input)
{
    const int dismissed = style == MsgQuestion ? ResultNo : ResultOk;
    // One box at a time: a page that asks again meanwhile is not heard.
    if (m_leaving && shownPage() != m_leftPage) {
        m_leaving = false;
        m_pageDialogs = 0;
        m_quiet = false;
    }
    if (m_quiet) {
        paceSilenced();
        return dismissed;
    }
    if (m_asking)
        return dismissed;
    ++m_pageDialogs;
    bool quiet = false;
    int result = dismissed;
    QPointer<WebBrowser> alive(this);
    m_asking = true;
    try {
        if (input)
            result = host().pageInputBox(this, text, app().title, m_pageDialogs >= 2, &quiet, input) ? ResultOk : dismissed;
        else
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

bool WebBrowser::mayLeave(const QString& text)
{
    if (m_quiet && m_leaving)
        return true;
    return pageDialog(text, MsgQuestion) == ResultYes;
}

void WebBrowser::paceSilenced()
{
    // A page may ask a few hundred times in a row and go on; one that keeps
    // on asking has its script stopped with its process, so that neither it
    // nor the program spins.
    constexpr int Run = 1000;
    if (!m_lastSilenced.isValid() || m_lastSilenced.elapsed() > 1000)
        m_silencedRun = 0;
    m_lastSilenced.start();
    if (++m_silencedRun > Run)
        stopStuckPage({});
}

bool WebBrowser::stopStuckPage(const std::function<void()>& then)
{
    // A silenced page that keeps asking never gives its process back to the
    // engine, and a page of the same site waits for it: its process goes,
    // and what the user asked for follows once the engine knows.
    if (!m_quiet || !m_lastSilenced.isValid() || m_lastSilenced.elapsed() > 1000 || m_silencedRun <= 1)
        return false;
    const qint64 pid = m_view->page()->renderProcessPid();
    if (pid <= 0)
        return false;
    m_silencedRun = 0;
    m_lastSilenced.invalidate();
    m_afterStop = then;
    if (then) {
        // Busy meanwhile; should the engine never tell, go on regardless.
        request();
        QTimer::singleShot(1000, this, [this] {
            if (auto late = std::exchange(m_afterStop, nullptr))
                late();
        });
    }
    ::kill(pid_t(pid), SIGKILL);
    return bool(then);
}

bool WebBrowser::openLocalLink(const QUrl& from, const QUrl& to)
{
    if (!from.isLocalFile() || !to.isLocalFile() || !m_lastInput.isValid() || m_lastInput.elapsed() > 5000)
        return false;
    // Within the same page the engine moves on its own.
    if (from.adjusted(QUrl::RemoveFragment) == to.adjusted(QUrl::RemoveFragment))
        return false;
    QTimer::singleShot(0, this, [this, to] { load(to); });
    return true;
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
    // Controls, and marks that turn text around or hide in it.
    QList<uint> kept = name.toUcs4();
    kept.removeIf([](uint c) {
        switch (QChar::category(char32_t(c))) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
        }
    });
    name = QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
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
        QStringLiteral("kdelnk"),
        QStringLiteral("flatpakref"),
        QStringLiteral("flatpakrepo"),
        QStringLiteral("flatpak"),
        QStringLiteral("lnk"),
        QStringLiteral("msp"),
        QStringLiteral("reg"),
        QStringLiteral("pif"),
        QStringLiteral("hta"),
        QStringLiteral("cpl"),
        QStringLiteral("wsf"),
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
    const bool byUser = byTheUser(download->url());
    if (byUser) {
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
    follow(download, target, !byUser);
}

void WebBrowser::follow(QWebEngineDownloadRequest* download, const QString& target, bool keepOthers)
{
    const QFileInfo fi(target);
    const QDir dir(fi.absolutePath());
    const QString name = fi.fileName();
    auto failed = [name, folder = QDir::toNativeSeparators(dir.absolutePath())](const QString& why) {
        try {
            msgBox(QStringLiteral("The file \"%1\" could not be saved in %2:\n%3").arg(name, folder, why), MsgError,
                   app().title);
        } catch (...) {
            // The program ended meanwhile; nothing may be thrown through the engine.
        }
    };
    // The engine writes under a hidden name beside the target, which takes
    // the file's place only once it is whole. The name is taken here, so
    // that a folder that takes no file says so at once.
    QDir().mkpath(dir.absolutePath());
    if (!dir.exists() && ::mkdir(QFile::encodeName(dir.absolutePath()).constData(), 0777) != 0) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        download->cancel();
        failed(why);
        return;
    }
    QString partial;
    for (;;) {
        partial = QStringLiteral(".%1.%2.part")
                      .arg(name.left(200))
                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(dir.filePath(partial));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        if (errno != EEXIST) {
            const QString why = QString::fromLocal8Bit(strerror(errno));
            download->cancel();
            failed(why);
            return;
        }
    }
    const QString partialPath = dir.filePath(partial);
    download->setDownloadDirectory(dir.absolutePath());
    download->setDownloadFileName(partial);
    m_downloads << download;
    auto ended = [this, download, target, name, keepOthers, partialPath, failed](QWebEngineDownloadRequest::DownloadState state) {
        if (state == QWebEngineDownloadRequest::DownloadInProgress || state == QWebEngineDownloadRequest::DownloadRequested)
            return;
        m_downloads.removeAll(download);
        download->disconnect(this);
        QString failure;
        if (state == QWebEngineDownloadRequest::DownloadCompleted) {
            // A page's file takes no name the user's files took meanwhile.
            const bool taken = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
            const QString final = keepOthers && taken ? unusedPath(QFileInfo(target).absoluteDir(), name) : target;
            const QByteArray from = QFile::encodeName(partialPath);
            const QByteArray to = QFile::encodeName(final);
            // Never a program, whatever the engine or the umask made of it.
            struct stat st{};
            if (::stat(from.constData(), &st) == 0)
                ::chmod(from.constData(), st.st_mode & 0666);
            if (::rename(from.constData(), to.constData()) != 0)
                failure = QString::fromLocal8Bit(strerror(errno));
        } else if (state == QWebEngineDownloadRequest::DownloadInterrupted) {
            failure = download->interruptReasonString();
            if (failure.isEmpty())
                failure = QStringLiteral("The download was interrupted.");
            download->cancel();
        }
        if (state != QWebEngineDownloadRequest::DownloadCompleted || !failure.isEmpty())
            removePartial(partialPath);
        if (!failure.isEmpty())
            failed(failure);
    };
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, ended);
    download->accept();
}

} // namespace zorva
