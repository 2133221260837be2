#pragma once
#include <QListWidget>
#include <QString>

namespace zorva {

// The directory list control: the path's ancestors, each an open folder
// indented one step further, the shown directory itself (selected), and its
// subfolders as closed folders below it. A double-click, Enter or Return
// opens the selected entry; Backspace opens the parent. Arrows, Home, End
// and the page keys only move the selection, as a click does.
//
//   Path    the shown directory, absolute and without a trailing separator
//           ("/" for the root). Setting it shows that directory.
//   Change  raised whenever Path changes: when the user opens an entry, and
//           when the program sets Path.
class DirList : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QString Path READ path WRITE setPath)
public:
    explicit DirList(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // Shows a directory. A directory that cannot be read (gone, no
    // permission, no medium) changes nothing and gives false; the earlier
    // one stays shown.
    bool setPath(const QString& path);
    // Reads the shown directory's subfolders again.
    void refresh();

    // The full path of the entry in a row.
    QString entryPath(int row) const;
    int currentDirRow() const { return m_currentRow; }

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void open(int row);
    void rebuild();
    QString m_path;
    int m_currentRow = -1;
};

} // namespace zorva
