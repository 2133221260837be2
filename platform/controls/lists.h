#pragma once
#include "platform/base/props.h"

#include <QComboBox>
#include <QListWidget>

namespace zorva {

// List box: Click on every change of the selection, by mouse or keyboard.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    // What its declaration line gives it: caption and the properties that apply.
    void declare(const QString& caption, const Props& props);
    void setSortedList(bool on)
    {
        m_sorted = on;
        if (on)
            sortItems();
    }
    // AddItem: kept in order when the list is sorted.
    void addItem(const QString& text);
    // RemoveItem: afterwards nothing is selected, and no Click is raised.
    void removeItem(int index);
    // The selected item, -1 when none (the focus item alone does not count).
    int listIndex() const;
signals:
    void Click();
    void DblClick();
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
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
    // What its declaration line gives it: caption and the properties that apply.
    void declare(const QString& caption, const Props& props);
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
    void KeyPress(int ascii);
protected:
    void keyPressEvent(QKeyEvent* e) override;
private:
    bool m_sorted = false;
};

} // namespace zorva
