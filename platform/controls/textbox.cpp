/*
 * Wraps a plain-text editor as a single- or multi-line text box with a length limit. Its Change
 * signal fires only when the text really differs. Typed text is trimmed after the fact in the
 * textChanged handler; pasted and middle-click text is cut to fit by fitted before it goes in.
 * m_trimming keeps the trim's own edit out of that handler, and m_lastText filters out reports of
 * no real change.
 */
#include "platform/controls/textbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>

namespace zorva {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    // Single-line by default; declare can switch this.
    setMultiLine(false);
    document()->setDocumentMargin(2);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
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
    // characterCount includes a final paragraph separator, hence the -1. With a limit of 5 and 7
    // characters, the excess is 2.
    const int excess = document()->characterCount() - 1 - m_maxLength;
    if (excess <= 0)
        return;
    // Drop what was just typed or pasted past the limit.
    m_trimming = true;
    QTextCursor c = textCursor();
    const int end = c.position();
    // Takes the overflow to be the characters just before the cursor, selects them back from the
    // cursor and removes them.
    c.setPosition(qMax(0, end - excess));
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    setTextCursor(c);
    m_trimming = false;
}

QString TextBox::fitted(QString text) const
{
    if (!m_multiLine) {
        static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
        // A single-line box keeps only the text before the first line break of any kind.
        const qsizetype at = text.indexOf(lineEnd);
        if (at >= 0)
            text.truncate(at);
    } else {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    if (m_maxLength > 0) {
        const QTextCursor c = textCursor();
        // The selection counts as free room, since the insert replaces it: a limit of 10 with 8
        // characters, 3 of them selected, leaves room for 5.
        const int used = document()->characterCount() - 1 - (c.selectionEnd() - c.selectionStart());
        qsizetype room = qMax(0, m_maxLength - used);
        if (room < text.size()) {
            // A surrogate pair is never split; if the cut would leave a lone high surrogate, one
            // character fewer goes in.
            if (room > 0 && text[room - 1].isHighSurrogate())
                --room;
            text.truncate(room);
        }
    }
    return text;
}

void TextBox::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || isReadOnly())
        return;
    // Cut before inserting: a 5 MB paste into a small box must not go in first.
    QTextCursor c = textCursor();
    c.insertText(fitted(source->text()));
    setTextCursor(c);
    ensureCursorVisible();
}

void TextBox::mousePressEvent(QMouseEvent* e)
{
    // The middle button pastes the selection on release; the editor's own
    // handling of it crashes when no client owns the selection.
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(e);
}

void TextBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::MiddleButton) {
        QPlainTextEdit::mouseReleaseEvent(e);
        return;
    }
    e->accept();
    const QClipboard* cb = QGuiApplication::clipboard();
    // Nothing is pasted where there is no selection clipboard.
    if (isReadOnly() || !cb->supportsSelection())
        return;
    const QString text = cb->text(QClipboard::Selection);
    if (text.isEmpty())
        return;
    // The caret moves to the release point and the text is inserted there, cut to fit.
    setTextCursor(cursorForPosition(e->position().toPoint()));
    QTextCursor c = textCursor();
    c.insertText(fitted(text));
    setTextCursor(c);
    ensureCursorVisible();
}

bool TextBox::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // A menu shortcut of this window wins over the editor's own keys.
        const auto* ke = static_cast<QKeyEvent*>(e);
        const QKeySequence seq(ke->keyCombination());
        const auto actions = window()->findChildren<QAction*>();
        for (const QAction* a : actions) {
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == seq) {
                // Ignoring the override leaves the key to the shortcut system, so the matching
                // action fires instead of the editor.
                e->ignore();
                return true;
            }
        }
    }
    return QPlainTextEdit::event(e);
}

void TextBox::keyPressEvent(QKeyEvent* e)
{
    if (!m_multiLine && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // Ignored, Enter passes on to the parent instead of adding a line.
        e->ignore();
        return;
    }
    const QString t = e->text();
    // KeyPress reports printable characters plus carriage return (13) and backspace (8), before
    // the editor acts on the key; other control characters are not reported.
    if (t.size() == 1 && (t[0].unicode() >= 32 || t[0] == QLatin1Char('\r') || t[0] == QLatin1Char('\b')))
        emit KeyPress(t[0].unicode());
    QPlainTextEdit::keyPressEvent(e);
}

void TextBox::declare(const QString& caption, const Props& props)
{
    setMultiLine(props.multiLine);
    setScrollBars(props.scrollBars);
    setMaxLength(props.maxLength);
    setBorder(props.border);
    setText(caption);
}

} // namespace zorva
