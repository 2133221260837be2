/*
 * Browses folders for a file to open without ever making the window wait on the disk. Each
 * listing, link check and path check runs on a detached thread through look, and its answer comes
 * back on the GUI thread to listed, showLinks or decide. Answers are cached per folder in m_seen.
 * fill redraws the list from that cache and the type filter each time an answer lands, and
 * showStatus picks the single line below. Typing lists the typed path's folder for the completer,
 * and Open settles the name from the cached listing when it can, else by a look at the path,
 * before accepting or entering a folder.
 */
#include "platform/host/filedialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace zorva {

namespace {

using Job = std::function<DiskLook()>;
using Answer = std::function<void(const DiskLook&)>;

// One party waiting for a look. who is a QPointer, so an answer arriving after its object is gone
// is dropped instead of calling into a deleted object.
struct Waiter {
    QPointer<QObject> who;
    Answer answer;
};

// Looks under way, by what they look at. Touched on the GUI thread only:
// a look's thread hands its answer over there.
QHash<QString, QList<Waiter>>& underWay()
{
    static QHash<QString, QList<Waiter>> looks;
    return looks;
}

void answer(const QString& key, const DiskLook& found)
{
    // take removes the key before the callbacks run, so a callback that asks for the same key
    // again starts a fresh look instead of joining this finished one.
    const QList<Waiter> waiters = underWay().take(key);
    for (const Waiter& w : waiters)
        if (w.who)
            w.answer(found);
}

// Runs job on a thread of its own; who hears the answer on the GUI thread,
// if it is still there. A look at the same key still under way is joined,
// not repeated: a stuck mount holds one thread per path, however often asked.
void look(const QString& key, QObject* who, Job job, Answer then)
{
    auto& looks = underWay();
    // Checked before appending, since operator[] itself creates the key.
    const bool running = looks.contains(key);
    looks[key].append({who, std::move(then)});
    if (running)
        return;
    try {
        // The thread holds its own key and job; only the found value crosses back, queued to the
        // application object so answer runs on the GUI thread, where underWay may be touched.
        std::thread([key, job = std::move(job)] {
            const DiskLook found = job();
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [key, found] { answer(key, found); }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {
        DiskLook none;
        none.error = EAGAIN;
        answer(key, none);
    }
}

DiskLook listFolder(const QByteArray& path)
{
    DiskLook found;
    DIR* dir = ::opendir(path.constData());
    if (!dir) {
        found.error = errno;
        return found;
    }
    while (const dirent* e = ::readdir(dir)) {
        // Every name starting with a dot is left out, which also drops "." and "..".
        if (e->d_name[0] == '.')
            continue;
        DiskLook::Entry entry{QFile::decodeName(e->d_name)};
        entry.folder = e->d_type == DT_DIR;
        // DT_UNKNOWN, which some file systems give for every entry, is treated as a link, so
        // lookAtLinks stats it to learn whether it is a folder.
        entry.link = e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
        found.entries.append(entry);
    }
    ::closedir(dir);
    return found;
}

DiskLook lookAtLinks(const QByteArray& path, const QStringList& names)
{
    DiskLook found;
    // The folder is opened only to resolve names against it; fstatat with flags 0 follows each
    // link to what it names.
    const int dir = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        found.error = errno;
        return found;
    }
    for (const QString& name : names) {
        struct stat st{};
        // A broken link, or any failed stat, is recorded as not a folder, so it shows as a file.
        found.linkIsFolder.insert(name, ::fstatat(dir, QFile::encodeName(name).constData(), &st, 0) == 0 && S_ISDIR(st.st_mode));
    }
    ::close(dir);
    return found;
}

DiskLook lookAtPath(const QByteArray& path)
{
    DiskLook found;
    struct stat st{};
    // stat follows links, so a link to a folder counts as a folder.
    if (::stat(path.constData(), &st) != 0)
        found.error = errno;
    else
        found.folder = S_ISDIR(st.st_mode);
    return found;
}

QString parentOf(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    // No slash, or only the leading one, gives the root: parentOf("/home/a") is "/home",
    // parentOf("/home") is "/".
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

// The patterns of a filter entry: "Text (*.txt *.text)".
QList<QRegularExpression> patternsOf(const QString& entry)
{
    const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
    const qsizetype close = entry.lastIndexOf(QLatin1Char(')'));
    // The last parentheses hold the patterns: "Text (*.txt *.text)" gives *.txt and *.text. An
    // entry without them is split whole.
    const QString inside = open >= 0 && close > open ? entry.mid(open + 1, close - open - 1) : entry;
    QList<QRegularExpression> patterns;
    // "*.*" is every file, as on the systems whose filters say it.
    for (const QString& p : inside.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        patterns << QRegularExpression::fromWildcard(p == QLatin1String("*.*") ? QStringLiteral("*") : p, Qt::CaseInsensitive);
    return patterns;
}

// Item data: the bare name, and whether the entry is shown as a folder, links to folders included.
constexpr int NameRole = Qt::UserRole;
constexpr int FolderRole = Qt::UserRole + 1;

} // namespace

OpenFileDialog::OpenFileDialog(const QString& title, const QString& filter, const QString& folder, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Open") : title);
    setObjectName(QStringLiteral("openFileDialog"));
    auto* grid = new QGridLayout(this);
    m_lookIn = new QComboBox(this);
    m_lookIn->setObjectName(QStringLiteral("lookIn"));
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_up->setToolTip(QStringLiteral("Up one level"));
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("files"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("fileName"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("fileType"));
    m_type->addItems(filter.isEmpty() ? QStringList{QStringLiteral("All files (*)")} : filter.split(QStringLiteral(";;")));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    auto* open = new QPushButton(QStringLiteral("&Open"), this);
    open->setObjectName(QStringLiteral("open"));
    open->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* lookInLabel = new QLabel(QStringLiteral("Look &in:"), this);
    lookInLabel->setBuddy(m_lookIn);
    auto* nameLabel = new QLabel(QStringLiteral("File &name:"), this);
    nameLabel->setBuddy(m_name);
    auto* typeLabel = new QLabel(QStringLiteral("Files of &type:"), this);
    typeLabel->setBuddy(m_type);
    grid->addWidget(lookInLabel, 0, 0);
    grid->addWidget(m_lookIn, 0, 1);
    grid->addWidget(m_up, 0, 2);
    grid->addWidget(m_files, 1, 0, 1, 3);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(m_name, 2, 1);
    grid->addWidget(open, 2, 2);
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(m_type, 3, 1);
    grid->addWidget(cancel, 3, 2);
    grid->addWidget(m_status, 4, 0, 1, 3);
    m_completions = new QStringListModel(this);
    m_completer = new QCompleter(m_completions, this);
    m_completer->setCaseSensitivity(Qt::CaseSensitive);
    m_name->setCompleter(m_completer);
    resize(560, 380);

    connect(open, &QPushButton::clicked, this, &OpenFileDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &OpenFileDialog::reject);
    // At "/" parentOf gives "/" again; go disables the button there.
    connect(m_up, &QToolButton::clicked, this, [this] { go(parentOf(m_folder)); });
    connect(m_lookIn, &QComboBox::activated, this, [this](int i) { go(m_lookIn->itemText(i)); });
    // Changing the file type only refilters the cached listing; nothing new is read from the disk.
    connect(m_type, &QComboBox::currentIndexChanged, this, &OpenFileDialog::fill);
    connect(m_files, &QListWidget::itemActivated, this, &OpenFileDialog::opened);
    // Selecting a file copies its name into the field; selecting a folder leaves the field as
    // typed.
    connect(m_files, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && !item->data(FolderRole).toBool())
            m_name->setText(item->data(NameRole).toString());
    });
    connect(m_name, &QLineEdit::textEdited, this, &OpenFileDialog::typed);
    // Enter while completions are offered opens what is typed (the default
    // button does it otherwise).
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        if (m_completer->popup()->isVisible())
            accept();
    });

    // A relative folder is taken against the current directory and cleaned: "docs" from /home/u
    // becomes /home/u/docs.
    go(folder.isEmpty() ? QDir::currentPath() : QDir::cleanPath(QDir::isAbsolutePath(folder) ? folder : QDir::currentPath() + QLatin1Char('/') + folder));
    m_name->setFocus();
}

QString OpenFileDialog::absolute(const QString& typed) const
{
    QString path = typed;
    // Only "~" alone or "~/" is expanded; "~user" stays a name in the shown folder.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // A relative name joins the shown folder and is cleaned: "../a.txt" in /home/u gives
    // /home/a.txt.
    if (!path.startsWith(QLatin1Char('/')))
        path = m_folder + QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

void OpenFileDialog::go(const QString& folder)
{
    m_folder = QDir::cleanPath(folder);
    QStringList chain{m_folder};
    // Look in holds the chain from the folder up to the root: /home/u gives /home/u, /home, /.
    for (QString f = m_folder; f != QLatin1String("/");) {
        f = parentOf(f);
        chain << f;
    }
    m_lookIn->clear();
    m_lookIn->addItems(chain);
    m_lookIn->setCurrentIndex(0);
    m_up->setEnabled(m_folder != QLatin1String("/"));
    const auto seen = m_seen.constFind(m_folder);
    // A folder listed before shows its cached names at once; the look below still runs and refills
    // them when it answers.
    if (seen != m_seen.constEnd()) {
        fill();
    } else {
        m_files->clear();
    }
    // A note from a failed Open belongs to the folder left behind.
    m_note.clear();
    showStatus();
    const QString at = m_folder;
    const QByteArray path = QFile::encodeName(at);
    // Keys carry the kind of look, so a listing and a path check of the same path never join each
    // other.
    look(QStringLiteral("list:") + at, this, [path] { return listFolder(path); },
         [this, at](const DiskLook& found) { listed(at, found); });
}

void OpenFileDialog::listed(const QString& folder, const DiskLook& look)
{
    DiskLook& kept = m_seen[folder];
    // A new listing carries no link results; those already found for this folder are kept, and
    // only links not yet looked at go to lookAtLinks.
    const QHash<QString, bool> links = kept.linkIsFolder;
    kept = look;
    kept.linkIsFolder = links;
    QStringList unsure;
    for (const DiskLook::Entry& e : look.entries)
        if (e.link && !links.contains(e.name))
            unsure << e.name;
    if (!unsure.isEmpty()) {
        const QByteArray path = QFile::encodeName(folder);
        // Until showLinks hears back, these links count as files: shown only if they match the
        // type filter.
        zorva::look(QStringLiteral("links:") + folder, this, [path, unsure] { return lookAtLinks(path, unsure); },
                    [this, folder](const DiskLook& found) { showLinks(folder, found); });
    }
    // An answer for a folder the user has since left only fills the cache.
    if (folder == m_folder)
        fill();
    // The same listing also feeds the completer when the name being typed points into this folder.
    if (folder == m_completing)
        complete(folder, kept);
}

void OpenFileDialog::showLinks(const QString& folder, const DiskLook& look)
{
    DiskLook& kept = m_seen[folder];
    // Merged into the answers kept, so links looked at earlier stay known.
    kept.linkIsFolder.insert(look.linkIsFolder);
    if (folder == m_folder)
        fill();
}

void OpenFileDialog::fill()
{
    const auto seen = m_seen.constFind(m_folder);
    if (seen == m_seen.constEnd())
        return;
    const DiskLook& look = *seen;
    // The selected name is noted before clearing, so the same entry is selected again after the
    // refill.
    const QString current = m_files->currentItem() ? m_files->currentItem()->data(NameRole).toString() : QString();
    // Refilled as answers come: what the user typed stays.
    const QSignalBlocker quiet(m_files);
    m_files->clear();
    showStatus();
    // A folder that could not be read shows no entries; showStatus has already put up its error.
    if (look.error)
        return;
    const QList<QRegularExpression> patterns = patternsOf(m_type->currentText());
    static const QMimeDatabase mimes;
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QPair<bool, QString>> shown;
    for (const DiskLook::Entry& e : look.entries) {
        // Folders and links to folders always show; the type filter applies to files only.
        const bool folder = e.folder || look.linkIsFolder.value(e.name);
        if (!folder && !std::any_of(patterns.begin(), patterns.end(), [&](const QRegularExpression& p) { return p.match(e.name).hasMatch(); }))
            continue;
        shown.append({folder, e.name});
    }
    // Folders first, then names regardless of case; a case-sensitive compare only breaks ties, so
    // "a" and "A" keep one fixed order.
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first;
        const int c = a.second.compare(b.second, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    for (const auto& [folder, name] : shown) {
        QIcon icon = folderIcon;
        if (!folder) {
            // By the name alone.
            const QList<QMimeType> types = mimes.mimeTypesForFileName(name);
            // The theme's icon for the first MIME type by name, else that type's generic icon,
            // else the plain file icon.
            icon = types.isEmpty() ? fileIcon : QIcon::fromTheme(types.first().iconName(), QIcon::fromTheme(types.first().genericIconName(), fileIcon));
        }
        auto* item = new QListWidgetItem(icon, name, m_files);
        item->setData(NameRole, name);
        item->setData(FolderRole, folder);
        if (name == current)
            m_files->setCurrentItem(item);
    }
}

// One line under the list: what Open waits for, what it found, or how the folder is.
void OpenFileDialog::showStatus()
{
    const auto seen = m_seen.constFind(m_folder);
    // A pending Open comes first, then a note from the last Open, then a folder still being read,
    // then its read error; a readable folder clears the line.
    if (!m_asked.isEmpty())
        m_status->setText(QStringLiteral("Looking for %1 ...").arg(QDir::toNativeSeparators(m_asked)));
    else if (!m_note.isEmpty())
        m_status->setText(m_note);
    else if (seen == m_seen.constEnd())
        m_status->setText(QStringLiteral("Reading %1 ...").arg(QDir::toNativeSeparators(m_folder)));
    else if (seen->error)
        m_status->setText(QStringLiteral("%1 cannot be read: %2")
                              .arg(QDir::toNativeSeparators(m_folder), QString::fromLocal8Bit(std::strerror(seen->error))));
    else
        m_status->clear();
}

void OpenFileDialog::typed(const QString& text)
{
    // Typing drops the note left by a failed Open.
    if (!m_note.isEmpty()) {
        m_note.clear();
        showStatus();
    }
    if (text.isEmpty())
        return;
    const QString path = absolute(text);
    // A name ending in a slash completes inside that folder, any other inside the folder of its
    // last part: "src/ma" in /home/u completes from /home/u/src.
    const QString folder = text.endsWith(QLatin1Char('/')) ? path : parentOf(path);
    m_completing = folder;
    const auto seen = m_seen.constFind(folder);
    // Cached names are offered at once. Any other folder is still listed again to freshen them,
    // but the shown folder already had its listing started by go.
    if (seen != m_seen.constEnd()) {
        complete(folder, *seen);
        if (folder == m_folder)
            return;
    }
    const QByteArray bytes = QFile::encodeName(folder);
    look(QStringLiteral("list:") + folder, this, [bytes] { return listFolder(bytes); },
         [this, folder](const DiskLook& found) { listed(folder, found); });
}

void OpenFileDialog::complete(const QString& folder, const DiskLook& look)
{
    const QString text = m_name->text();
    // The typed part up to its last slash is put in front of each name, so completions match the
    // field: "src/" plus "main.c".
    const QString typedFolder = text.left(text.lastIndexOf(QLatin1Char('/')) + 1);
    QStringList names;
    for (const DiskLook::Entry& e : look.entries)
        names << typedFolder + e.name + (e.folder || look.linkIsFolder.value(e.name) ? QStringLiteral("/") : QString());
    names.sort(Qt::CaseInsensitive);
    // An unchanged list leaves the completer alone, so a repeated answer does not pop it up again.
    if (names == m_completions->stringList())
        return;
    m_completions->setStringList(names);
    // The popup opens only while the field has focus and the typed path still lies in the folder
    // these names came from; an answer for an earlier folder only updates the model.
    if (m_name->hasFocus() && !text.isEmpty() && absolute(text).startsWith(folder)) {
        m_completer->setCompletionPrefix(text);
        m_completer->complete();
    }
}

void OpenFileDialog::opened(QListWidgetItem* item)
{
    // Activating a folder enters it; activating a file opens it as though its name were typed.
    if (item->data(FolderRole).toBool()) {
        go(m_folder + QLatin1Char('/') + item->data(NameRole).toString());
        return;
    }
    m_name->setText(item->data(NameRole).toString());
    accept();
}

void OpenFileDialog::accept()
{
    QString text = m_name->text();
    // With the field empty Open takes the selected entry; with neither, it does nothing.
    if (text.trimmed().isEmpty()) {
        if (!m_files->currentItem())
            return;
        text = m_files->currentItem()->data(NameRole).toString();
    }
    const QString path = absolute(text);
    // What the folder's listing already says needs no further look.
    const auto seen = m_seen.constFind(parentOf(path));
    // A name found in its folder's cached listing, and not a link, is decided at once; links,
    // unlisted names and unread folders get a look at the path.
    if (seen != m_seen.constEnd() && !seen->error) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        for (const DiskLook::Entry& e : seen->entries)
            if (e.name == name && !e.link) {
                DiskLook known;
                known.folder = e.folder;
                decide(path, known);
                return;
            }
    }
    // Only the path in m_asked is awaited; a later Open replaces it, and the check in the answer
    // drops the older one.
    m_asked = path;
    m_note.clear();
    showStatus();
    const QByteArray bytes = QFile::encodeName(path);
    look(QStringLiteral("path:") + path, this, [bytes] { return lookAtPath(bytes); }, [this, path](const DiskLook& found) {
        if (path == m_asked)
            decide(path, found);
    });
}

void OpenFileDialog::decide(const QString& path, const DiskLook& look)
{
    m_asked.clear();
    if (look.error) {
        // ENOENT reads as not found; any other error shows the system's message.
        m_note = look.error == ENOENT
            ? QStringLiteral("%1 was not found.").arg(QDir::toNativeSeparators(path))
            : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(look.error)));
        showStatus();
        return;
    }
    // A folder given by name is entered, with the field cleared, instead of closing the dialog.
    if (look.folder) {
        m_name->clear();
        go(path);
        return;
    }
    // m_chosen is set before accepting, so chosen() holds the path once the dialog ends Accepted.
    m_chosen = path;
    QDialog::accept();
}

} // namespace zorva
