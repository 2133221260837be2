#pragma once
#include <QDialog>
#include <QHash>
#include <QList>

class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStringListModel;
class QToolButton;

namespace zorva {

// What a look at the disk found.
struct DiskLook {
    struct Entry {
        QString name;
        bool folder = false;
        bool link = false;   // a symbolic link: whether it names a folder is looked at apart
    };
    int error = 0;          // errno, 0 when it answered
    bool folder = false;    // a path looked at: it is a folder
    QList<Entry> entries;   // a folder listed (hidden names left out)
    QHash<QString, bool> linkIsFolder;   // the links of a folder, looked at
};

// The open-file dialog (Browse). Every look at the disk (a folder's names,
// whether a name is a folder) runs on a thread of its own and is reported
// back; the window never waits for one, so a mount that does not answer
// leaves it painting and taking keys while its folder shows as being read.
// One look per path at a time in the whole program: asking again while a
// look is stuck waits for that one instead of starting another. Icons are
// told by the name alone; no file is opened to choose one.
class OpenFileDialog : public QDialog {
    Q_OBJECT
public:
    // filter: "Text (*.txt);;All files (*)".
    OpenFileDialog(const QString& title, const QString& filter, const QString& folder, QWidget* parent = nullptr);
    QString chosen() const { return m_chosen; }
    QString folder() const { return m_folder; }
    void accept() override;

private:
    void go(const QString& folder);
    void listed(const QString& folder, const DiskLook& look);
    void showLinks(const QString& folder, const DiskLook& look);
    void fill();
    void showStatus();
    void typed(const QString& text);
    void complete(const QString& folder, const DiskLook& look);
    void opened(QListWidgetItem* item);
    void decide(const QString& path, const DiskLook& look);
    QString absolute(const QString& typed) const;

    QComboBox* m_lookIn;
    QToolButton* m_up;
    QListWidget* m_files;
    QLineEdit* m_name;
    QComboBox* m_type;
    QLabel* m_status;
    QCompleter* m_completer;
    QStringListModel* m_completions;
    QString m_folder;
    QString m_chosen;
    QString m_asked;        // the path Open waits to hear about
    QString m_note;         // what Open found instead of a file
    QString m_completing;   // the folder the name's completions come from
    QHash<QString, DiskLook> m_seen;   // folders listed while the dialog is open
};

} // namespace zorva
