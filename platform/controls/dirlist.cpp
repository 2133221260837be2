/*
 * Implements the directory list as a flat QListWidget. rebuild clears it and adds the root, every
 * ancestor, the shown directory and its subfolders, with each item carrying its full path and
 * depth in custom data roles. IndentDelegate shifts each item right by its depth, which gives a
 * tree look without a tree model. Activation, Enter and Backspace all go through open, which calls
 * setPath. setPath checks that the folder can be listed, rebuilds, and raises Change only when the
 * path actually differs.
 */
#include "platform/controls/dirlist.h"
#include "platform/host/host.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include <dirent.h>

namespace zorva {

namespace {

// Item data holds the entry's full path and its depth; entryPath and the delegate read them.
constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int Indent = 12;   // pixels per level

class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        // A level-3 item starts 36 pixels in, and sizeHint widens by the same amount so the view's
        // width accounts for it.
        o.rect.adjust(index.data(LevelRole).toInt() * Indent, 0, 0, 0);
        QStyledItemDelegate::paint(p, o, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(index.data(LevelRole).toInt() * Indent, 0);
    }
};

// Readable as a folder: it can be listed, not only looked up.
bool readableFolder(const QString& path)
{
    // Succeeds only when the folder can be listed, so a folder that exists but cannot be read
    // gives false.
    DIR* d = ::opendir(QFile::encodeName(path).constData());
    if (!d)
        return false;
    ::closedir(d);
    return true;
}

QString cleaned(const QString& path)
{
    // Relative paths resolve against the current directory, and "." and ".." are folded away:
    // "a/../b" in /home gives "/home/b".
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

DirList::DirList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setAccessibleName(QStringLiteral("Directory"));
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { open(row(i)); });
    m_path = cleaned(QDir::currentPath());
    rebuild();
}

bool DirList::setPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString p = cleaned(path);
    if (!readableFolder(p))
        return false;
    // Setting the same path still rebuilds, which re-reads the subfolders, but it raises no
    // Change.
    const bool changed = p != m_path;
    m_path = p;
    rebuild();
    if (changed)
        emit Change();
    return true;
}

void DirList::refresh()
{
    rebuild();
}

QString DirList::entryPath(int row) const
{
    const QListWidgetItem* i = item(row);
    return i ? i->data(PathRole).toString() : QString();
}

void DirList::open(int row)
{
    const QString p = entryPath(row);
    if (p.isEmpty())
        return;
    // An unreadable entry beeps and leaves the shown directory as it was.
    if (!setPath(p))
        host().beep();
}

void DirList::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // itemActivated does not come for Enter on every platform style.
        open(currentRow());
        return;
    case Qt::Key_Backspace:
        // The ancestors sit directly above the shown directory, so the row before it is the
        // parent. At the root, which is row 0, nothing happens.
        if (m_currentRow > 0)
            open(m_currentRow - 1);
        return;
    default:
        QListWidget::keyPressEvent(e);
    }
}

void DirList::rebuild()
{
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Signals are blocked so that clearing and refilling the list raise no selection signals.
    const bool blocked = blockSignals(true);
    clear();
    const auto add = [&](const QString& text, const QString& full, int level, const QIcon& icon) {
        auto* i = new QListWidgetItem(icon, text, this);
        i->setData(PathRole, full);
        i->setData(LevelRole, level);
    };
    // Ancestors and the directory itself.
    add(QStringLiteral("/"), QStringLiteral("/"), 0, openIcon);
    QString so = QString();
    int level = 0;
    for (const QString& part : m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        so += QLatin1Char('/') + part;
        add(part, so, ++level, openIcon);
    }
    // For /home/ann the rows are "/" (0), "home" (1) and "ann" (2). The shown directory is row 2,
    // and its subfolders are at level 3.
    m_currentRow = count() - 1;
    // Its subfolders, in the order people read them.
    QStringList subs = QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(subs.begin(), subs.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Case-insensitive order, with a case-sensitive tie-break so that "Docs" and "docs" always
        // come out in the same order.
        return c != 0 ? c < 0 : a < b;
    });
    // Avoids a double separator under the root.
    const QString base = m_path == QLatin1String("/") ? m_path : m_path + QLatin1Char('/');
    for (const QString& s : subs)
        add(s, base + s, level + 1, closedIcon);
    setCurrentRow(m_currentRow);
    blockSignals(blocked);
    scrollToItem(item(m_currentRow));
}

} // namespace zorva
