#include "platform/controls/lists.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace zorva {

ListBox::ListBox(QWidget* parent) : QListWidget(parent)
{
    // The selection, not the focus item: tabbing into a list selects nothing.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_quiet && listIndex() >= 0)
            emit Click();
    });
    connect(this, &QListWidget::itemDoubleClicked, this, &ListBox::DblClick);
}

void ListBox::mousePressEvent(QMouseEvent* e)
{
    // Empty space below the items is no choice: the selection stays.
    if (!itemAt(e->position().toPoint())) {
        e->accept();
        return;
    }
    QListWidget::mousePressEvent(e);
}

void ListBox::mouseMoveEvent(QMouseEvent* e)
{
    // Dragging off the items keeps the last one chosen.
    if (e->buttons() != Qt::NoButton && !itemAt(e->position().toPoint())) {
        e->accept();
        return;
    }
    QListWidget::mouseMoveEvent(e);
}

int ListBox::listIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListBox::removeItem(int index)
{
    if (index < 0 || index >= count())
        return;
    m_quiet = true;
    delete takeItem(index);
    clearSelection();
    setCurrentRow(-1);
    m_quiet = false;
}

static int sortedPosition(const QStringList& items, const QString& text)
{
    // Text order without regard to case, as the lists of the era sorted.
    int i = 0;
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
    for (int i = 0; i < count(); ++i)
        all << item(i)->text();
    insertItem(sortedPosition(all, text), text);
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    setDropDownList(false);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { emit Click(); });
}

void ComboBox::setDropDownList(bool on)
{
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
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(typed);
    }
}

void ComboBox::keyPressEvent(QKeyEvent* e)
{
    // Enter gives 13 whichever Return key was pressed; the key goes on to the box.
    const QString t = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ? QStringLiteral("\r") : e->text();
    if (t.size() == 1 && (t[0].unicode() >= 32 || t[0] == QLatin1Char('\r') || t[0] == QLatin1Char('\b')))
        emit KeyPress(t[0].unicode());
    QComboBox::keyPressEvent(e);
}

void ComboBox::setText(const QString& t)
{
    if (isEditable())
        setEditText(t);
}

void ListBox::declare(const QString& caption, const Props& props)
{
    (void)caption;
    setSortedList(props.sorted);
    for (const QString& i : props.items)
        addItem(i);
    setCurrentRow(-1);
}

void ComboBox::declare(const QString& caption, const Props& props)
{
    setDropDownList(props.dropDownList);
    setSortedList(props.sorted);
    for (const QString& i : props.items)
        addItem(i);
    setCurrentIndex(-1);
    setText(caption);
}

} // namespace zorva
