#include "platform/runtime/form.h"
#include "platform/controls/accessible.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <algorithm>

namespace zorva {

namespace {
// Frame sizes of the era's windows at 96 dpi, used to turn a declared window
// size (frame, title bar and menu bar included) into a client size.
constexpr int CaptionHeight = 19;
constexpr int ToolCaptionHeight = 16;
constexpr int SizableBorder = 4;
constexpr int FixedBorder = 3;

int borderWidth(Border b)
{
    switch (b) {
    case Border::None: return 0;
    case Border::FixedSingle:
    case Border::FixedToolWindow: return FixedBorder;
    case Border::Sizable: return SizableBorder;
    }
    return 0;
}

int captionHeight(Border b)
{
    switch (b) {
    case Border::None: return 0;
    case Border::FixedToolWindow: return ToolCaptionHeight;
    default: return CaptionHeight;
    }
}

bool isLabel(const QWidget* w) { return qobject_cast<const Label*>(w) != nullptr; }
} // namespace

Form::Form(const FormProps& props) : QWidget(nullptr), m_props(props)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_client = new Surface(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCaption(props.caption);
    if (props.back)
        setBackColor(*props.back);
    // The form's ForeColor is its drawing colour; controls keep their own.
    if (props.fore)
        m_client->setProperty("ForeColor", uint(*props.fore));
    if (props.font)
        setControlFont(m_client, *props.font);
    if (!props.icon.isEmpty())
        setWindowIcon(QIcon(props.icon));
    if (!props.picture.isEmpty())
        m_client->setPicture(loadImage(props.picture));
    setPointer(m_client, props.pointer);

    Qt::WindowFlags flags = Qt::Window;
    switch (props.border) {
    case Border::None:
        flags |= Qt::FramelessWindowHint;
        if (!props.inTaskbar)
            flags = Qt::SplashScreen | Qt::FramelessWindowHint;
        break;
    case Border::FixedToolWindow:
        flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case Border::FixedSingle:
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        break;
    case Border::Sizable:
        break;
    }
    if (!props.inTaskbar && props.border != Border::None)
        flags = (flags & ~Qt::Window) | Qt::Tool;
    setWindowFlags(flags);
}

Form::~Form() = default;

void Form::setCaption(const QString& c)
{
    // Qt puts the program's name in a title bar left empty; a blank keeps it empty.
    m_blankCaption = c.isEmpty();
    setWindowTitle(m_blankCaption ? QStringLiteral(" ") : c);
}

Color Form::backColor() const { return zorva::backColor(m_client); }
void Form::setBackColor(Color c) { zorva::setBackColor(m_client, c); }

QSize Form::declaredWindowSize() const
{
    return QSize(px(m_props.place.width), px(m_props.place.height));
}

void Form::declare(QWidget* c, const char* name, Twips place, const Props& props)
{
    c->setObjectName(QString::fromLatin1(name));
    c->setProperty("declOrder", m_order++);
    c->setGeometry(place.pixels());
    // A control has colours and a font of its own: nothing flows in from its container.
    QPalette pal = QApplication::palette(c);
    pal.setResolveMask(~QPalette::ResolveMask(0));
    c->setPalette(pal);
    setControlFont(c, props.font.value_or(Font{}));
    if (props.back)
        zorva::setBackColor(c, *props.back);
    if (props.fore)
        zorva::setForeColor(c, *props.fore);
    // A control without a pointer of its own shows the ordinary one, not its form's.
    if (props.pointer == Pointer::Default)
        c->setCursor(Qt::ArrowCursor);
    setPointer(c, props.pointer);
    c->setEnabled(props.enabled);
    if (!props.visible)
        c->setVisible(false);
}

Timer* Form::timer(const char* name, int interval, bool enabled, QObject* parent)
{
    auto* t = new Timer(parent ? parent : this);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(interval);
    t->setEnabled(enabled);
    return t;
}

QMenu* Form::menu(const char* name, const QString& caption, QMenu* parent)
{
    QMenu* m = nullptr;
    if (parent) {
        m = parent->addMenu(caption);
    } else {
        if (!m_menuBar) {
            m_menuBar = new QMenuBar(this);
            m_menuBar->setObjectName(QStringLiteral("menuBar"));
            m_menuBar->setNativeMenuBar(false);
        }
        m = m_menuBar->addMenu(caption);
    }
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

QAction* Form::item(QMenu* parent, const char* name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* a = parent->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setParent(this);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // The window's shortcut, whichever of its controls has the focus.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    return a;
}

void Form::restack(QWidget* container)
{
    QList<QWidget*> kids;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->property("declOrder").isValid())
            kids << w;
        else if (w)
            restack(w);   // inner parts of a control (a tab container's pages) hold declared controls too
    }
    // Bottom to top: labels, then the rest; within each, the later declared lower.
    std::stable_sort(kids.begin(), kids.end(), [](QWidget* a, QWidget* b) {
        if (isLabel(a) != isLabel(b))
            return isLabel(a);
        return a->property("declOrder").toInt() > b->property("declOrder").toInt();
    });
    for (QWidget* w : kids) {
        w->raise();
        restack(w);
    }
}

void Form::finishDeclaration()
{
    const int border = borderWidth(m_props.border);
    const int caption = captionHeight(m_props.border);
    const int menu = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    QSize client = declaredWindowSize();
    if (!m_props.clientSize)
        client -= QSize(2 * border, 2 * border + caption + menu);
    client = client.expandedTo(QSize(1, 1));
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, client.width(), menu);
    m_client->setGeometry(0, menu, client.width(), client.height());
    const QSize whole(client.width(), client.height() + menu);
    if (m_props.border == Border::Sizable) {
        resize(whole);
    } else {
        setFixedSize(whole);
    }
    restack(m_client);
}

void Form::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Resizing moves and resizes no control; the client area just grows.
    const int menu = m_menuBar ? m_menuBar->height() : 0;
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, width(), menu);
    m_client->setGeometry(0, menu, width(), height() - menu);
    // Not while it is being shown: Load runs Resize itself where it wants it.
    if (isVisible() && rt().loaded(objectName()) == this)
        rt().dispatch(this, [this] { on_Form_Resize(); });
}

void Form::placeAtStart()
{
    if (m_placed)
        return;
    m_placed = true;
    if (m_props.hostPlaces)
        return;
    const int border = borderWidth(m_props.border);
    const int caption = captionHeight(m_props.border);
    if (m_props.centre) {
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!s)
            return;
        const QRect avail = s->geometry();
        const QSize whole = size() + QSize(2 * border, 2 * border + caption);
        move(avail.left() + (avail.width() - whole.width()) / 2, avail.top() + (avail.height() - whole.height()) / 2);
    } else {
        move(px(m_props.place.left), px(m_props.place.top));
    }
}

void Form::showEvent(QShowEvent* e)
{
    placeAtStart();
    nameBoxesAfterLabels(this);
    QWidget::showEvent(e);
}

void Form::closeEvent(QCloseEvent* e)
{
    // The title-bar close box unloads the form. During a wait the window
    // stays until the handlers before its unload have run: it goes in its turn.
    if (rt().loaded(objectName()) != this) {
        e->accept();
        return;
    }
    if (rt().waiting())
        e->ignore();
    else
        e->accept();
    rt().dispatch(this, [this] { rt().unload(this); });
}

} // namespace zorva
