/*
 * Implements the form controls over Qt widgets: free helpers set and read colours, fonts, pointers
 * and images for any widget, and each control class maps Qt signals and events onto its own Click,
 * Change, KeyPress and mouse signals. Back and fore colours are kept twice, as a dynamic property
 * holding the exact value set and in the palette Qt paints with. Surface draws into an off-screen
 * image laid over an optional picture and tracks a current point that pset and line move. ListBox
 * and ComboBox place sorted items by the same case-insensitive rule, and Timer hands each timeout
 * to the runtime's tick.
 */
#include "platform/controls/controls.h"
#include "platform/runtime/runtime.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextBlock>

namespace zorva {

namespace {
// Dynamic property names; a valid property means the colour was set explicitly.
const char* const BackProp = "BackColor";
const char* const ForeProp = "ForeColor";
} // namespace

void setBackColor(QWidget* w, Color c)
{
    // The exact value is stored so backColor returns it rather than a round trip through QColor.
    w->setProperty(BackProp, uint(c));
    QPalette p = w->palette();
    const QColor q = toQColor(c);
    // Window, Button and Base together cover plain widgets, buttons and editors.
    p.setColor(QPalette::Window, q);
    p.setColor(QPalette::Button, q);
    p.setColor(QPalette::Base, q);
    w->setPalette(p);
    // Without auto-fill, a child widget does not paint its Window colour at all.
    w->setAutoFillBackground(true);
    w->update();
}

void setForeColor(QWidget* w, Color c)
{
    w->setProperty(ForeProp, uint(c));
    QPalette p = w->palette();
    const QColor q = toQColor(c);
    p.setColor(QPalette::WindowText, q);
    p.setColor(QPalette::ButtonText, q);
    p.setColor(QPalette::Text, q);
    w->setPalette(p);
    w->update();
}

Color backColor(const QWidget* w)
{
    const QVariant v = w->property(BackProp);
    // An explicitly set colour wins over the palette.
    if (v.isValid())
        return Color(v.toUInt());
    // Editors and lists show their Base colour; everything else its Window colour.
    const bool editor = qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w);
    return fromQColor(w->palette().color(editor ? QPalette::Base : QPalette::Window));
}

Color foreColor(const QWidget* w)
{
    const QVariant v = w->property(ForeProp);
    return v.isValid() ? Color(v.toUInt()) : fromQColor(w->palette().color(QPalette::WindowText));
}

QFont toQFont(const Font& f)
{
    QFont q(f.face);
    q.setPointSizeF(f.points);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    // The era's dialog faces ran narrower than their substitute (Arial's
    // widths): condensed to match, captions fit the boxes they were made for.
    const QString face = f.face.toLower();
    if (face == QLatin1String("ms sans serif") || face == QLatin1String("microsoft sans serif")
        || face == QLatin1String("tahoma"))
        q.setStretch(92);
    return q;
}

void setControlFont(QWidget* w, const Font& f)
{
    w->setFont(toQFont(f));
}

QCursor suitePointer()
{
    // Loaded once. The hotspot (6, 7) is the point in the image that clicks land on, and a missing
    // resource falls back to the arrow.
    static const QPixmap image = loadImage(QStringLiteral(":/platform/pointer.png"));
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(image, 6, 7);
}

void setPointer(QWidget* w, Pointer p)
{
    QCursor cursor;
    switch (p) {
    // Default leaves the widget's cursor untouched, so it keeps whatever it inherits or already
    // had.
    case Pointer::Default: return;
    case Pointer::Arrow:
    // CustomNoImage shows the plain arrow.
    case Pointer::CustomNoImage: cursor = QCursor(Qt::ArrowCursor); break;
    case Pointer::Custom: cursor = suitePointer(); break;
    }
    w->setCursor(cursor);
    // Editors show their text cursor over their viewport unless told otherwise.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->setCursor(cursor);
}

QPixmap loadImage(const QString& resource, std::optional<Color> mask)
{
    // Read by the name's suffix: probing every image plugin costs start-up time.
    QImageReader reader(resource, QFileInfo(resource).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QPixmap p = QPixmap::fromImage(reader.read());
    // When the suffix names the wrong format or is absent, QPixmap's own format detection gets a
    // second try.
    if (p.isNull())
        p = QPixmap(resource);
    if (p.isNull() || !mask)
        return p;
    // Pixels exactly matching the mask colour become transparent.
    p.setMask(p.createMaskFromColor(toQColor(*mask), Qt::MaskInColor));
    return p;
}

QString withoutAccessKey(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An '&' drops itself and keeps the next character: "Save &As" gives "Save As" and "A&&B"
        // gives "A&B". A trailing '&' stays.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
        }
        out += caption[i];
    }
    return out;
}

// ---------------------------------------------------------------- Surface

Surface::Surface(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setAutoFillBackground(true);
    setMouseTracking(true);
}

void Surface::setPicture(const QPixmap& p)
{
    m_picture = p;
    update();
}

void Surface::ensureDrawing()
{
    // The size is at least 1x1, so a zero-sized surface still gets a paintable image; the image is
    // reallocated only when the size changes.
    const QSize s = inner().size().expandedTo(QSize(1, 1));
    if (m_drawing.size() == s)
        return;
    QImage grown(s, QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    // Old pixels are copied to the top-left, so growing keeps the drawing and shrinking crops it.
    if (!m_drawing.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_drawing);
    }
    m_drawing = grown;
}

void Surface::pset(double x, double y)
{
    pset(x, y, foreColor(this));
}

void Surface::pset(double x, double y, Color c)
{
    ensureDrawing();
    QPainter p(&m_drawing);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(c));
    // A dot DrawWidth pixels across, centred on the point. Below 4 pixels an
    // aliased ellipse comes out thinner than asked (2x1, 2x2), so those are squares.
    const int w = qMax(1, drawWidth);
    // w / 2 centres the dot: width 3 at x = 10 covers 9..11. Even widths sit one pixel up and
    // left, so width 4 covers 8..11.
    const QRect dot(qRound(x) - w / 2, qRound(y) - w / 2, w, w);
    if (w <= 3)
        p.fillRect(dot, toQColor(c));
    else
        p.drawEllipse(dot);
    // pset moves the current point, so a following line(x2, y2) starts here.
    currentX = x;
    currentY = y;
    update();
}

void Surface::line(double x2, double y2)
{
    line(currentX, currentY, x2, y2);
}

void Surface::line(double x1, double y1, double x2, double y2, std::optional<Color> c)
{
    ensureDrawing();
    QPainter p(&m_drawing);
    QPen pen(toQColor(c ? *c : foreColor(this)));
    pen.setWidth(qMax(1, drawWidth));
    // Round caps extend wide lines by half their width at each end, so consecutive segments meet
    // without notches.
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    currentX = x2;
    currentY = y2;
    update();
}

void Surface::cls()
{
    // Dropping the image clears everything drawn, but the picture set by setPicture stays. The
    // next drawing call allocates a fresh transparent image.
    m_drawing = QImage();
    currentX = currentY = 0;
    update();
}

void Surface::paintPicture(const QImage& pic, QRectF target, QRectF source)
{
    ensureDrawing();
    QPainter p(&m_drawing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A null source means the whole image, scaled into target.
    if (source.isNull())
        source = QRectF(pic.rect());
    p.drawImage(target, pic, source);
    update();
}

void Surface::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect r = inner();
    // The picture is painted first so drawn dots and lines appear over it; both start at the inner
    // rect's corner.
    if (!m_picture.isNull())
        p.drawPixmap(r.topLeft(), m_picture);
    if (!m_drawing.isNull())
        p.drawImage(r.topLeft(), m_drawing);
}

void Surface::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // Only an existing drawing is resized, so a surface that was never drawn on allocates nothing.
    if (!m_drawing.isNull())
        ensureDrawing();
}

static int vbButton(Qt::MouseButtons b)
{
    // Bit mask of the held buttons: left is 1, right is 2 and middle is 4, so left with middle
    // gives 5.
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

void Surface::mousePressEvent(QMouseEvent* e)
{
    // Only a left press arms Click. MouseDown reports every button held, including the one just
    // pressed.
    m_pressed = e->button() == Qt::LeftButton;
    const QPointF at = e->position() - inner().topLeft();
    emit MouseDown(vbButton(e->buttons()), at.x(), at.y());
}

void Surface::mouseReleaseEvent(QMouseEvent* e)
{
    // Click needs both a left press and a left release inside the control.
    if (m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        m_pressed = false;
        emit Click();
    }
}

void Surface::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF at = e->position() - inner().topLeft();
    emit MouseMove(vbButton(e->buttons()), at.x(), at.y());
}

PictureBox::PictureBox(QWidget* parent) : Surface(parent)
{
    setBorder(true);
}

void PictureBox::setBorder(bool on)
{
    // A two-pixel sunken panel when on. AutoSize is applied again because the frame width has just
    // changed.
    setFrameStyle(on ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    setLineWidth(on ? 2 : 0);
    setAutoSize(m_autoSize);
}

void PictureBox::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && !picture().isNull()) {
        // The picture size plus the frame on both sides: a 32x32 picture with a 2-pixel frame
        // gives 36x36.
        const int f = 2 * frameWidth();
        resize(picture().deviceIndependentSize().toSize() + QSize(f, f));
    }
}

void PictureBox::setPicture(const QPixmap& p)
{
    Surface::setPicture(p);
    // A new picture resizes the box again when AutoSize is on.
    setAutoSize(m_autoSize);
}

// ---------------------------------------------------------------- Label

Label::Label(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
}

void Label::setCaption(const QString& c)
{
    // An unchanged caption skips both the repaint and the accessibility update.
    if (c == m_caption)
        return;
    m_caption = c;
    setAccessibleName(withoutAccessKey(c));
    update();
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Text is word-wrapped from the top edge, and '&' underlines the character after it.
    p.drawText(rect(), int(m_align) | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, m_caption);
}

void Label::mousePressEvent(QMouseEvent* e)
{
    m_pressed = e->button() == Qt::LeftButton;
}

void Label::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        m_pressed = false;
        emit Click();
    }
}

// ---------------------------------------------------------------- CommandButton

CommandButton::CommandButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without auto-default, focus alone does not make this button take Enter in a dialog.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &CommandButton::Click);
}

void CommandButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The style draws only the bevel. Text and picture are drawn below so the picture can sit
    // above the caption.
    opt.text.clear();
    opt.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);

    QRect r = rect().adjusted(4, 3, -4, -3);
    // A pressed button shifts its content one pixel down and to the right.
    if (isDown())
        r.translate(1, 1);
    const int v = (m_graphical && !m_picture.isNull()) ? Qt::AlignTop : Qt::AlignVCenter;
    int flags = Qt::AlignHCenter | v | Qt::TextWordWrap | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this))
        flags |= Qt::TextHideMnemonic;
    if (m_graphical && !m_picture.isNull()) {
        QSize ps = m_picture.deviceIndependentSize().toSize();
        // A caption that would not fit below the picture keeps its room; the picture shrinks instead.
        const int textHeight = text().isEmpty() ? 0 : fontMetrics().boundingRect(r, flags, text()).height();
        // This is the room left for the picture above the caption: with r 40 pixels high and a
        // 15-pixel caption, 23 pixels remain, so a 32x32 picture is drawn at 23x23. If room is 0
        // or less, the picture keeps its full size.
        const int room = r.height() - textHeight - 2;
        if (ps.height() > room && room > 0) {
            ps = ps.scaled(ps.width(), room, Qt::KeepAspectRatio);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
        }
        p.drawPixmap(QRect(QPoint(r.left() + (r.width() - ps.width()) / 2, r.top()), ps), m_picture);
        // The caption goes below the picture, with a two-pixel gap.
        r.setTop(r.top() + ps.height() + 2);
    }
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(r, flags, text());
    if (hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        fr.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
}

// ---------------------------------------------------------------- TextBox

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves focus instead of inserting a tab character.
    setTabChangesFocus(true);
    setMultiLine(false);
    document()->setDocumentMargin(2);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // This flag is set while enforceMaxLength removes text. That removal fires textChanged
        // again, and it must neither rerun the check nor raise Change.
        if (m_trimming)
            return;
        enforceMaxLength();
        // Qt also reports edits that change no text (the first Enter in an empty box reports twice).
        QString now = toPlainText();
        if (now == m_lastText)
            return;
        m_lastText = std::move(now);
        emit Change();
    });
}

void TextBox::setMultiLine(bool on)
{
    m_multiLine = on;
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    if (!on) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void TextBox::setScrollBars(ScrollBars s)
{
    const bool h = s == ScrollBars::Horizontal || s == ScrollBars::Both;
    const bool v = s == ScrollBars::Vertical || s == ScrollBars::Both;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A horizontal bar means the lines do not wrap.
    if (m_multiLine)
        setLineWrapMode(h ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void TextBox::setBorder(bool on)
{
    setFrameStyle(on ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void TextBox::enforceMaxLength()
{
    if (m_maxLength <= 0)
        return;
    // characterCount includes the closing paragraph separator, hence the -1: MaxLength 5 with
    // "abcdefg" gives an excess of 2.
    const int excess = document()->characterCount() - 1 - m_maxLength;
    if (excess <= 0)
        return;
    // Drop what was just typed or pasted past the limit.
    m_trimming = true;
    QTextCursor c = textCursor();
    const int end = c.position();
    // The excess is taken from just before the cursor, so pasting "defg" after "abc" at MaxLength
    // 5 leaves "abcde".
    c.setPosition(qMax(0, end - excess));
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    setTextCursor(c);
    m_trimming = false;
}

bool TextBox::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // A menu shortcut of this window wins over the editor's own keys.
        const auto* ke = static_cast<QKeyEvent*>(e);
        const QKeySequence seq(ke->keyCombination());
        const auto actions = window()->findChildren<QAction*>();
        for (const QAction* a : actions) {
            // Only an enabled action with exactly the same key sequence claims the key. Every
            // QAction under the window is checked on each such key.
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == seq) {
                // Ignoring the override lets Qt deliver the key to the shortcut instead of to the
                // editor.
                e->ignore();
                return true;
            }
        }
    }
    return QPlainTextEdit::event(e);
}

void TextBox::keyPressEvent(QKeyEvent* e)
{
    // A single-line box passes Enter on to its parent instead of adding a line.
    if (!m_multiLine && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        e->ignore();
        return;
    }
    const QString t = e->text();
    // KeyPress is raised for printable characters, carriage return and backspace, before the
    // editor applies the key. Other control characters are not reported.
    if (t.size() == 1 && (t[0].unicode() >= 32 || t[0] == QLatin1Char('\r') || t[0] == QLatin1Char('\b')))
        emit KeyPress(t[0].unicode());
    QPlainTextEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- Frame

Frame::Frame(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
}

void Frame::setCaption(const QString& c)
{
    m_caption = c;
    setAccessibleName(withoutAccessKey(c));
    update();
}

void Frame::paintEvent(QPaintEvent*)
{
    if (!m_border)
        return;
    QPainter p(this);
    const QFontMetrics fm(font());
    // The box starts half a line down so its top edge runs through the middle of the caption.
    const int top = m_caption.isEmpty() ? 0 : fm.height() / 2;
    const QRect box = rect().adjusted(0, top, -1, -1);
    // Etched: a dark line with a light one beside it.
    p.setPen(QColor(128, 128, 128));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(box.adjusted(1, 1, 0, 0));
    if (!m_caption.isEmpty()) {
        const QString shown = withoutAccessKey(m_caption);
        const QRect tr(7, 0, fm.horizontalAdvance(shown) + 4, fm.height());
        // The caption's background covers the border behind it. Its width is measured on the text
        // without '&', because '&' is drawn as an underline rather than as a character.
        p.fillRect(tr, palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(tr.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, m_caption);
    }
}

// ---------------------------------------------------------------- Line

Line::Line(QWidget* parent) : QWidget(parent)
{
    // The line never takes clicks; they reach whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::setEnds(QPoint from, QPoint to)
{
    m_from = from;
    m_to = to;
    // The geometry is the bounding box of the two ends, grown by the width on every side: (10,10)
    // to (50,20) at width 1 gives the rect from (9,9) to (51,21).
    const QRect box = QRect(from, to).normalized().adjusted(-m_width, -m_width, m_width, m_width);
    setGeometry(box);
    update();
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(toQColor(m_color));
    pen.setWidth(m_width);
    p.setPen(pen);
    // The ends are held in parent coordinates, and subtracting pos() moves them into the widget,
    // so (10,10) is drawn at (1,1).
    p.drawLine(m_from - pos(), m_to - pos());
}

// ---------------------------------------------------------------- lists and boxes

HScrollBar::HScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    // Change is raised for every value change, whether made by the user or by the program.
    connect(this, &QScrollBar::valueChanged, this, &HScrollBar::Change);
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent)
{
    // The selection, not the focus item: tabbing into a list selects nothing.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        // Click is suppressed while removeItem clears the selection, and it is not raised when the
        // selection ends up empty.
        if (!m_quiet && listIndex() >= 0)
            emit Click();
    });
}

int ListBox::listIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    // The first selected row, or -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListBox::removeItem(int index)
{
    // An out-of-range index does nothing.
    if (index < 0 || index >= count())
        return;
    m_quiet = true;
    delete takeItem(index);
    // Afterwards nothing is selected, and m_quiet keeps these selection changes from raising
    // Click.
    clearSelection();
    setCurrentRow(-1);
    m_quiet = false;
}

static int sortedPosition(const QStringList& items, const QString& text)
{
    // Text order without regard to case, as the lists of the era sorted.
    int i = 0;
    // Steps past every entry equal to or before the text, so a new item lands after equal ones:
    // ["apple", "Banana", "cherry"] with "banana" gives 2.
    while (i < items.size() && QString::compare(items[i], text, Qt::CaseInsensitive) <= 0)
        ++i;
    return i;
}

void ListBox::addItem(const QString& text)
{
    if (!m_sorted) {
        QListWidget::addItem(text);
        return;
    }
    QStringList all;
    // The texts are gathered on every call, so each sorted add walks the whole list.
    for (int i = 0; i < count(); ++i)
        all << item(i)->text();
    insertItem(sortedPosition(all, text), text);
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    setDropDownList(false);
    // activated comes only from a user's choice, never from setCurrentIndex.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { emit Click(); });
}

void ComboBox::setDropDownList(bool on)
{
    // A drop-down list is not editable; any other style gets a text field.
    setEditable(!on);
    if (!on && lineEdit()) {
        // Only typing raises Change; choosing from the list does not.
        connect(lineEdit(), &QLineEdit::textEdited, this, &ComboBox::Change, Qt::UniqueConnection);
        // The text field neither completes what is typed nor adds it to the list on Enter.
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
    }
}

void ComboBox::addItem(const QString& text)
{
    // Qt selects the first item put into an empty list; AddItem selects nothing.
    const bool noneSelected = currentIndex() < 0;
    // The typed text is saved because resetting the index below would also clear the text field.
    const QString typed = isEditable() ? currentText() : QString();
    if (!m_sorted) {
        QComboBox::addItem(text);
    } else {
        QStringList all;
        for (int i = 0; i < count(); ++i)
            all << itemText(i);
        insertItem(sortedPosition(all, text), text);
    }
    if (noneSelected && currentIndex() >= 0) {
        // Adding "red" to an empty box would select it, so the index goes back to -1 and the field
        // keeps what was typed.
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(typed);
    }
}

void ComboBox::setText(const QString& t)
{
    // A drop-down list has no text field, so the call does nothing there.
    if (isEditable())
        setEditText(t);
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
    // Click is raised on every toggle, including toggles the program makes with setChecked.
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}

// ---------------------------------------------------------------- Timer

Timer::Timer(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::CoarseTimer);
    // Each timeout goes to the runtime's tick along with this Timer, rather than to a signal of
    // its own.
    connect(&m_timer, &QTimer::timeout, this, [this] { rt().tick(this); });
}

void Timer::setInterval(int ms)
{
    m_interval = ms;
    // Setting the interval starts the count over.
    restart();
}

void Timer::setEnabled(bool on)
{
    m_enabled = on;
    restart();
}

void Timer::stop()
{
    // Unlike setEnabled(false), this stops the QTimer directly without going through restart.
    m_enabled = false;
    m_timer.stop();
}

void Timer::restart()
{
    // The QTimer runs only when enabled, with a positive interval, and while manualClock is false.
    // Interval 0 therefore stops it, just as Enabled False does.
    if (m_enabled && m_interval > 0 && !manualClock) {
        // Intervals under 100 ms ask for a precise timer; longer ones let Qt coarsen the timing.
        m_timer.setTimerType(m_interval < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
        // Intervals below Resolution are raised to it.
        m_timer.start(qMax(m_interval, Resolution));
    } else {
        m_timer.stop();
    }
}

} // namespace zorva
