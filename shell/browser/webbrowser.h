#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace zorva {

// The embedded web browser control, on Qt WebEngine. Each control has a
// private, off-the-record profile: nothing of what it visits is kept.
class WebBrowser : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Busy READ busy)
    Q_PROPERTY(QString LocationName READ locationName)
    Q_PROPERTY(QString LocationURL READ locationURL)
    Q_PROPERTY(int Width READ widthTwips WRITE setWidth)
    Q_PROPERTY(int Height READ heightTwips WRITE setHeight)
public:
    explicit WebBrowser(QWidget* parent = nullptr);
    ~WebBrowser() override;

    // Text without a scheme becomes an address as a browser's address bar
    // makes one; an empty or unusable address does nothing.
    void navigate(const QString& address);
    void goBack();
    void goForward();
    void goHome();
    void goSearch();
    void refresh();
    void stop();

    bool busy() const { return m_busy; }
    QString locationName() const;
    QString locationURL() const;

    // Size in twips; a negative size is taken as zero.
    int widthTwips() const;
    int heightTwips() const;
    void setWidth(int twips);
    void setHeight(int twips);

    // The start page shipped with the program, and the web search page
    // (ZORVA_SEARCH_PAGE in the environment, else a public search engine).
    static QUrl homePage();
    QUrl searchPage() const { return m_searchPage; }
    void setSearchPage(const QUrl& page) { m_searchPage = page; }

    QWebEngineView* view() const { return m_view; }

    // Where a page's downloads go: the user's downloads folder unless set.
    QString downloadFolder() const;
    void setDownloadFolder(const QString& folder) { m_downloadFolder = folder; }
    // A name a page proposes for a file, as it may be saved: no folders, not
    // hidden, and not taken for a program or a desktop entry by its suffix.
    static QString safeFileName(const QString& proposed);

    // A box the page asks for, counted: from the second one since the user
    // last went somewhere, the user may stop the page's further boxes, which
    // are then answered as if dismissed. Returns the button. With input, a
    // question with a line to answer in (ResultOk when answered).
    int pageDialog(const QString& text, int style, QString* input = nullptr);
    // The engine's "leave this page?": asked as the page's other boxes are,
    // but a page the user silenced lets go when he asked to go elsewhere.
    bool mayLeave(const QString& text);
    // A link the user clicked in a local page, to another local page: shown
    // as if he had typed its address.
    bool openLocalLink(const QUrl& from, const QUrl& to);

    // Readies the engine to start in this process; says why it cannot, if so.
    static QString engineProblem();

signals:
    void DownloadComplete();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    static constexpr int RequestGrace = 3000;   // ms for the engine to start a requested load
    void load(const QUrl& url);
    void request();
    void offerDownload(QWebEngineDownloadRequest* download);
    void follow(QWebEngineDownloadRequest* download, const QString& target, bool replace);
    void paceSilenced();
    bool stopStuckPage(const std::function<void()>& then);
    bool byTheUser(const QUrl& url) const;
    QString shownPage() const;
    void watchInput(QObject* o);

    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QUrl m_searchPage;
    QString m_downloadFolder;
    QUrl m_userUrl;              // the address the user last asked for
    QElapsedTimer m_lastInput;   // since the user last pressed a key or a button in the page
    int m_pageDialogs = 0;
    bool m_quiet = false;        // the user stopped the page's boxes
    bool m_leaving = false;      // the user asked for another page
    QString m_leftPage;          // the page shown when he did
    bool m_asking = false;       // a box or a save dialog for the page is open
    QElapsedTimer m_lastSilenced;   // since the silenced page last asked
    int m_silencedRun = 0;       // its asks without a pause of a second between them
    std::function<void()> m_afterStop;   // what the user asked for once the stuck page is gone
    QList<QPointer<QWebEngineDownloadRequest>> m_downloads;   // running, to a partial file
    bool m_busy = false;
    bool m_requested = false;
    int m_widthTwips = 0;
    int m_heightTwips = 0;
};

} // namespace zorva
