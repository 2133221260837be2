#pragma once
#include "platform/runtime/color.h"
#include "platform/runtime/twips.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>
#include <optional>

namespace zorva {

enum class Pointer { Default, Arrow, Custom, CustomNoImage };
enum class ScrollBars { None, Horizontal, Vertical, Both };

struct Font {
    QString face = QStringLiteral("MS Sans Serif");
    double points = 8.25;
    bool bold = false;
    bool italic = false;
};
inline Font bold(double points) { return Font{QStringLiteral("MS Sans Serif"), points, true}; }
inline Font sansSerif(double points) { return Font{QStringLiteral("MS Sans Serif"), points, false}; }

// The properties a declaration line may set; each control uses those that apply to it.
struct Props {
    std::optional<Color> back;
    std::optional<Color> fore;
    std::optional<Font> font;
    bool visible = true;
    bool enabled = true;
    bool border = true;
    QString picture;                 // resource path of an image
    std::optional<Color> mask;       // pixels of this colour in the picture are transparent
    bool graphical = false;          // command button: picture above caption, own background
    bool multiLine = false;
    ScrollBars scrollBars = ScrollBars::None;
    int maxLength = 0;               // 0: no limit
    bool autoSize = false;
    Pointer pointer = Pointer::Default;
    QStringList items;
    bool sorted = false;
    bool dropDownList = false;       // combo box without an editable text field
    Qt::Alignment align = Qt::AlignLeft;
};

// Colours and fonts for any control, kept as the properties BackColor and ForeColor.
void setBackColor(QWidget* w, Color c);
void setForeColor(QWidget* w, Color c);
Color backColor(const QWidget* w);
Color foreColor(const QWidget* w);
QFont toQFont(const Font& f);
void setControlFont(QWidget* w, const Font& f);
void setPointer(QWidget* w, Pointer p);
QCursor suitePointer();
// Loads one of our images; a missing resource gives a null pixmap.
QPixmap loadImage(const QString& resource, std::optional<Color> mask = {});
// A caption without its access-key marks ("&&" stays one "&").
QString withoutAccessKey(const QString& caption);

// A drawing surface: a background colour, a picture at the top left and
// what the program drew (kept, as with AutoRedraw). The form's client area
// and picture boxes are surfaces.
class Surface : public QFrame {
    Q_OBJECT
public:
    explicit Surface(QWidget* parent = nullptr);

    void setPicture(const QPixmap& p);
    QPixmap picture() const { return m_picture; }

    // Drawing, in pixels of the surface.
    double currentX = 0, currentY = 0;
    int drawWidth = 1;
    void pset(double x, double y);                          // a point in ForeColor
    void pset(double x, double y, Color c);
    void line(double x2, double y2);                        // from the current position
    void line(double x1, double y1, double x2, double y2, std::optional<Color> c = {});
    void cls();                                             // clears the drawing
    void paintPicture(const QImage& pic, QRectF target, QRectF source = {});
    const QImage& drawing() const { return m_drawing; }

signals:
    void Click();
    void MouseMove(int button, double x, double y);
    void MouseDown(int button, double x, double y);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    QRect inner() const { return contentsRect(); }

private:
    void ensureDrawing();
    QPainter* drawingPainter();
    QPixmap m_picture;
    QImage m_drawing;
    bool m_pressed = false;
};

class PictureBox : public Surface {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    void setAutoSize(bool on);
    void setBorder(bool on);
    void setPicture(const QPixmap& p);
private:
    bool m_autoSize = false;
};

// Opaque label: fills its box, draws its caption from the top left and
// wraps at blanks; "&" marks an access key.
class Label : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit Label(QWidget* parent = nullptr);
    QString caption() const { return m_caption; }
    void setCaption(const QString& c);
    void setAlignment(Qt::Alignment a) { m_align = a; update(); }
signals:
    void Click();
protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
private:
    QString m_caption;
    Qt::Alignment m_align = Qt::AlignLeft;
    bool m_pressed = false;
};

// Command button; the graphical kind shows its picture above the caption
// and takes its own background colour.
class CommandButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit CommandButton(QWidget* parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); setAccessibleName(withoutAccessKey(c)); }
    void setPicture(const QPixmap& p) { m_picture = p; update(); }
    QPixmap picture() const { return m_picture; }
    void setGraphical(bool g) { m_graphical = g; update(); }
    bool graphical() const { return m_graphical; }
signals:
    void Click();
protected:
    void paintEvent(QPaintEvent*) override;
private:
    QPixmap m_picture;
    bool m_graphical = false;
};

// Text box, single- or multi-line. Shortcuts of the window's menus win over
// the editor's own keys.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    explicit TextBox(QWidget* parent = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString& t) { setPlainText(t); }
    void setMultiLine(bool on);
    bool multiLine() const { return m_multiLine; }
    void setScrollBars(ScrollBars s);
    void setMaxLength(int n) { m_maxLength = n; }
    int maxLength() const { return m_maxLength; }
    void setBorder(bool on);
    QString selectedText() const { return textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')); }
signals:
    void Change();
    void KeyPress(int ascii);
protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
private:
    void enforceMaxLength();
    bool m_multiLine = false;
    int m_maxLength = 0;
    bool m_trimming = false;
    QString m_lastText;
};

// Frame: an etched box with an optional caption; or, without a border, a
// plain coloured container.
class Frame : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit Frame(QWidget* parent = nullptr);
    QString caption() const { return m_caption; }
    void setCaption(const QString& c);
    void setBorder(bool on) { m_border = on; update(); }
signals:
    void Click();
protected:
    void paintEvent(QPaintEvent*) override;
private:
    QString m_caption;
    bool m_border = true;
};

// Line control, drawn between two points given in its parent's coordinates.
class Line : public QWidget {
    Q_OBJECT
public:
    explicit Line(QWidget* parent = nullptr);
    void setEnds(QPoint from, QPoint to);   // pixels in the parent
    void setColor(Color c) { m_color = c; update(); }
    void setWidth(int w) { m_width = w; setEnds(m_from, m_to); }
protected:
    void paintEvent(QPaintEvent*) override;
private:
    QPoint m_from, m_to;
    Color m_color = Black;
    int m_width = 1;
};

class HScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit HScrollBar(QWidget* parent = nullptr);
signals:
    void Change();
};

// List box: Click on every change of the selection, by mouse or keyboard.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    void setSortedList(bool on) { m_sorted = on; if (on) sortItems(); }
    // AddItem: kept in order when the list is sorted.
    void addItem(const QString& text);
    // RemoveItem: afterwards nothing is selected, and no Click is raised.
    void removeItem(int index);
    // The selected item, -1 when none (the focus item alone does not count).
    int listIndex() const;
signals:
    void Click();
private:
    bool m_sorted = false;
    bool m_quiet = false;
};

// Combo box; Change only when the user types into its text field.
class ComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    explicit ComboBox(QWidget* parent = nullptr);
    void setDropDownList(bool on);
    void setSortedList(bool on) { m_sorted = on; }
    bool sortedList() const { return m_sorted; }
    void addItem(const QString& text);       // AddItem: in order when sorted, selects nothing
    QString text() const { return currentText(); }
    void setText(const QString& t);
    int listIndex() const { return currentIndex(); }
signals:
    void Change();
    void Click();
private:
    bool m_sorted = false;
};

// Check box: Click on every change of its mark.
class CheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit CheckBox(QWidget* parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
signals:
    void Click();
};

// Timer: ticks every Interval ms while enabled, never inside a running handler.
// Intervals below the host's timer resolution tick at that resolution.
class Timer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Interval READ interval WRITE setInterval)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)
public:
    static constexpr int Resolution = 25;   // ms: as often as the host allows, without keeping it busy
    // Set before any timer starts: no tick comes from the host's clock; the
    // caller delivers them with rt().tick(), so a seeded run repeats exactly.
    static inline bool manualClock = false;
    explicit Timer(QObject* parent = nullptr);
    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    void stop();          // the form is going away
    bool isActive() const { return m_timer.isActive(); }
signals:
    void Tick();          // delivered by the runtime
private:
    void restart();
    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = true;
};

} // namespace zorva
