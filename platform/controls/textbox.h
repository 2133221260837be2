#pragma once
#include "platform/controls/properties.h"

#include <QPlainTextEdit>

namespace zorva {

// Text box, single- or multi-line. Shortcuts of the window's menus win over
// the editor's own keys.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    explicit TextBox(QWidget* parent = nullptr);
    // What its declaration line gives it: caption and the properties that apply.
    void declare(const QString& caption, const Props& props);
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
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Paste and drop: one line in a single-line box, cut to the room left.
    void insertFromMimeData(const QMimeData* source) override;
private:
    void enforceMaxLength();
    QString fitted(QString text) const;
    bool m_multiLine = false;
    int m_maxLength = 0;
    bool m_trimming = false;
    QString m_lastText;
};

} // namespace zorva
