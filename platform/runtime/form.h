#pragma once
#include "platform/base/color.h"
#include "platform/controls/controls.h"
#include "platform/runtime/runtime.h"
#include "platform/base/twips.h"

#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace zorva {

enum class Border {
    None,
    FixedSingle,
    Sizable,
    FixedToolWindow
};

// How a form declares itself.
struct FormProps {
    QString caption;
    std::optional<Color> back;           // unset: the host's face colour
    std::optional<Color> fore;           // drawing colour
    std::optional<Font> font;            // for what is drawn on the form itself
    QString icon;                        // resource path
    Pointer pointer = Pointer::Default;
    QString picture;                     // background picture at the top left
    Border border = Border::Sizable;
    Twips place;                         // left, top, width, height
    bool clientSize = false;             // width and height are of the client area
    bool centre = true;                  // StartUpPosition centre of screen
    bool inTaskbar = true;
    bool autoRedraw = false;
    bool hostPlaces = false;             // StartUpPosition Windows default: left to the window manager
};

// A declared form. The constructor of a subclass is its declaration: one
// control per line, through make<>(); handlers are member functions
// connected with on(). The runtime owns its lifetime.
class Form : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    ~Form() override;

    QString caption() const { return m_blankCaption ? QString() : windowTitle(); }
    void setCaption(const QString& c);
    Color backColor() const;
    void setBackColor(Color c);

    // Where controls live: the client area below the menu bar.
    Surface* client() const { return m_client; }
    QMenuBar* menuBar() const { return m_menuBar; }

    // A control by its name, or nullptr.
    template <class T = QWidget> T* control(const QString& name) const { return findChild<T*>(name); }

    // Drawing on the form's own surface.
    Surface& surface() const { return *m_client; }

    // Called by the runtime once the subclass is built.
    void finishDeclaration();
    virtual void on_Form_Load() {}
    // Raised whenever the loaded form changes size; Load may run it too.
    virtual void on_Form_Resize() {}

    // Window size of the declaration, frame included, in pixels.
    QSize declaredWindowSize() const;

protected:
    explicit Form(const FormProps& props);

    template <class T>
    T* make(const char* name, const QString& caption, Twips place, const Props& props = {}, QWidget* parent = nullptr)
    {
        auto* c = new T(parent ? parent : m_client);
        declare(c, name, place, props);
        // Then what is the control's own: each kind applies what concerns it.
        if constexpr (requires { c->declare(caption, props); })
            c->declare(caption, props);
        return c;
    }
    Timer* timer(const char* name, int interval, bool enabled = true, QObject* parent = nullptr);

    QMenu* menu(const char* name, const QString& caption, QMenu* parent = nullptr);
    QAction* item(QMenu* parent, const char* name, const QString& caption, const QKeySequence& shortcut = {});

    // Binds a control's event to a handler of this form. The runtime runs it
    // only while this form is loaded, held back by a wait or not.
    template <class S, class Sig, class C, class... A>
    void on(S* sender, Sig signal, void (C::*handler)(A...))
    {
        C* self = static_cast<C*>(this);
        QObject::connect(sender, signal, this, [self, handler](A... a) { rt().dispatch(self, [self, handler, a...] { (self->*handler)(a...); }); });
    }
    template <class C> void on(QAction* action, void (C::*handler)())
    {
        C* self = static_cast<C*>(this);
        QObject::connect(action, &QAction::triggered, this, [self, handler] { rt().dispatch(self, [self, handler] { (self->*handler)(); }); });
    }
    // The form's own surface: Click and MouseMove.
    template <class C> void onClick(void (C::*handler)()) { on(m_client, &Surface::Click, handler); }

    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void declare(QWidget* c, const char* name, Twips place, const Props& props);
    void restack(QWidget* container);
    void placeAtStart();

    FormProps m_props;
    QMenuBar* m_menuBar = nullptr;
    Surface* m_client = nullptr;
    bool m_placed = false;
    bool m_blankCaption = false;
    int m_order = 0;
};

} // namespace zorva
