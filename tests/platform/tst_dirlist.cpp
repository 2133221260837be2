// The directory list: what it shows, how it opens folders, and its Change.
#include "asuser.h"
#include "fakehost.h"
#include "testmain.h"
#include "platform/controls/dirlist.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace zorva;

namespace {
// Collects the text of each row from top to bottom, so a whole listing can be checked with one
// comparison.
QStringList texts(const DirList& l)
{
    QStringList t;
    for (int i = 0; i < l.count(); ++i)
        t << l.item(i)->text();
    return t;
}

// Builds the ancestor rows expected above the subfolders: "/" first, then each segment of the path
// on its own row. For "/tmp/x" this gives {"/", "tmp", "x"}, and the last entry is the current
// folder's own row. SkipEmptyParts drops the empty piece before the leading separator.
QStringList ancestorsOf(const QString& path)
{
    QStringList t{"/"};
    t << path.split('/', Qt::SkipEmptyParts);
    return t;
}

// A folder with subfolders "c", "a10", "B", "a9", a hidden one and a file.
struct Tree {
    QTemporaryDir top;
    QString path;
    Tree()
    {
        // Canonical form, so that expected paths agree with what the list reports when the
        // temporary folder's path runs through a symbolic link.
        path = QDir(top.path()).canonicalPath();
        test::openToAll(path);
        // mkpath also makes "c" on its way to "c/deeper". The hidden folder and file.txt are there
        // to show what the list leaves out.
        for (const char* d : {"c", "a10", "B", "a9", ".hidden", "c/deeper"})
            QDir(path).mkpath(d);
        QFile f(path + "/file.txt");
        // Opening for writing creates the empty file; nothing is written to it.
        f.open(QIODevice::WriteOnly);
    }
};

// The centre of a row's rectangle, in viewport coordinates, which is where QTest clicks.
QPoint centreOf(DirList& l, int row)
{
    return l.visualItemRect(l.item(row)).center();
}

// As the window system delivers one: a click, then a double-click event.
void doubleClick(DirList& l, int row)
{
    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, centreOf(l, row));
    QTest::mouseDClick(l.viewport(), Qt::LeftButton, {}, centreOf(l, row));
}
} // namespace

class TestDirList : public QObject {
    Q_OBJECT
private slots:
    // Subfolders follow the ancestors in case-insensitive text order: "a10" sorts before "a9"
    // because the comparison is by characters, not by number. ".hidden" and file.txt do not
    // appear. `here` is the current folder's row, and both the selection and currentDirRow start
    // on it. So entryPath(here + 4) is the fourth subfolder, "c".
    void showsAncestorsThenSubfolders()
    {
        Tree t;
        DirList l;
        // A new list starts at the process's current directory.
        QCOMPARE(l.path(), QDir::currentPath());
        QVERIFY(l.setPath(t.path));
        QStringList expected = ancestorsOf(t.path);
        const int here = expected.size() - 1;
        expected << "a10" << "a9" << "B" << "c";
        QCOMPARE(texts(l), expected);
        QCOMPARE(l.currentDirRow(), here);
        QCOMPARE(l.currentRow(), here);
        QCOMPARE(l.entryPath(0), QStringLiteral("/"));
        QCOMPARE(l.entryPath(here), t.path);
        QCOMPARE(l.entryPath(here + 4), t.path + "/c");
    }

    // At the root, "/" is both the only ancestor and the current folder, so the current row is 0.
    // The subfolder rows below it must join their names to "/" without a second separator.
    void rootHasNoDoubledSeparator()
    {
        DirList l;
        QVERIFY(l.setPath("/"));
        QCOMPARE(l.path(), QStringLiteral("/"));
        QCOMPARE(l.currentDirRow(), 0);
        QVERIFY(l.count() > 1);
        QVERIFY(!l.entryPath(1).startsWith("//"));
    }

    // Each row gives a path and the folder expected afterwards. For example, "c/deeper/../../B"
    // goes down two levels and back up two, ending at "B". A refused path returns false and leaves
    // the path set earlier.
    void setPathByProgram_data()
    {
        QTest::addColumn<QString>("given");     // relative to the tree; "!" marks an absolute path
        QTest::addColumn<QString>("shown");     // "" : refused, the earlier path stays
        QTest::newRow("subfolder") << "c" << "c";
        QTest::newRow("trailing separator") << "c/" << "c";
        QTest::newRow("dot segments") << "c/deeper/../../B" << "B";
        QTest::newRow("missing folder") << "nope" << "";
        QTest::newRow("a file") << "file.txt" << "";
        QTest::newRow("empty text") << "!" << "";
        QTest::newRow("FIFO") << "pipe" << "";
    }
    void setPathByProgram()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        Tree t;
        ::mkfifo(QFile::encodeName(t.path + "/pipe").constData(), 0644);
        DirList l;
        QVERIFY(l.setPath(t.path));
        QSignalSpy change(&l, &DirList::Change);
        // "!" stands for an empty QString, not for the tree plus "!".
        const QString path = given == "!" ? QString() : t.path + "/" + given;
        QCOMPARE(l.setPath(path), !shown.isEmpty());
        QCOMPARE(l.path(), shown.isEmpty() ? t.path : t.path + "/" + shown);
        // Change is raised once for each accepted new path and never for a refused one.
        QCOMPARE(change.count(), shown.isEmpty() ? 0 : 1);
        // The same path again is no change.
        l.setPath(l.path());
        QCOMPARE(change.count(), shown.isEmpty() ? 0 : 1);
    }

    void unreadableFolderKeepsTheEarlierOne()
    {
        Tree t;
        test::openToAll(t.path + "/c", 0);
        DirList l;
        QVERIFY(l.setPath(t.path));
        test::HostScope scope;
        QSignalSpy change(&l, &DirList::Change);
        {
            test::AsUser user;
            // Inside the AsUser scope, the program route into "c" fails and returns false without
            // raising Change.
            QVERIFY(!l.setPath(t.path + "/c"));
            // Opened by the user: a beep, and nothing else.
            l.show();
            // "c" sorts last among the subfolders, so it is the list's last row.
            const int row = l.count() - 1;
            QCOMPARE(l.item(row)->text(), QStringLiteral("c"));
            doubleClick(l, row);
        }
        QCOMPARE(l.path(), t.path);
        QCOMPARE(change.count(), 0);
        // Only the double-click beeps; the refused setPath call adds no beep.
        QCOMPARE(scope.host.beeps, 1);
        test::openToAll(t.path + "/c");
    }

    void mouseOpensByDoubleClickOnly()
    {
        Tree t;
        DirList l;
        l.resize(300, 600);
        QVERIFY(l.setPath(t.path + "/c"));
        l.show();
        QSignalSpy change(&l, &DirList::Change);
        // Inside "c", here + 1 is its only subfolder "deeper", and here - 1 is the tree's folder,
        // an ancestor.
        const int here = l.currentDirRow();
        // A single click only selects.
        QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, centreOf(l, here + 1));
        // The click moved the selection but did not open the folder.
        QCOMPARE(l.currentRow(), here + 1);
        QCOMPARE(change.count(), 0);
        // A double-click on a subfolder opens it.
        doubleClick(l, here + 1);
        QCOMPARE(l.path(), t.path + "/c/deeper");
        QCOMPARE(change.count(), 1);
        // And on an ancestor, that ancestor.
        doubleClick(l, here - 1);
        QCOMPARE(l.path(), t.path);
        QCOMPARE(change.count(), 2);
        // After a folder opens, the selection goes back to the new current folder's row.
        QCOMPARE(l.currentRow(), l.currentDirRow());
    }

    void keys()
    {
        Tree t;
        DirList l;
        QVERIFY(l.setPath(t.path));
        l.show();
        l.setFocus();
        QSignalSpy change(&l, &DirList::Change);
        const int here = l.currentDirRow();
        // From the current row, the first Down reaches "a10" and the second reaches "a9".
        QTest::keyClick(&l, Qt::Key_Down);
        QTest::keyClick(&l, Qt::Key_Down);
        QCOMPARE(l.currentRow(), here + 2);
        QCOMPARE(change.count(), 0);
        QTest::keyClick(&l, Qt::Key_Return);    // "a9"
        QCOMPARE(l.path(), t.path + "/a9");
        QCOMPARE(change.count(), 1);
        // Backspace opens the parent folder and counts as the second Change.
        QTest::keyClick(&l, Qt::Key_Backspace);
        QCOMPARE(l.path(), t.path);
        QTest::keyClick(&l, Qt::Key_End);
        QTest::keyClick(&l, Qt::Key_Enter);     // "c", from the keypad
        QCOMPARE(l.path(), t.path + "/c");
        QCOMPARE(change.count(), 3);
        // This program call raises the fourth Change. The Backspace after it adds none, because
        // the count is still 4.
        QVERIFY(l.setPath("/"));
        QTest::keyClick(&l, Qt::Key_Backspace); // nothing above the root
        QCOMPARE(l.path(), QStringLiteral("/"));
        QCOMPARE(change.count(), 4);
    }

    void refreshShowsNewFolders()
    {
        Tree t;
        DirList l;
        QVERIFY(l.setPath(t.path));
        QDir(t.path).mkdir("d");
        QVERIFY(!texts(l).contains("d"));
        // The list does not notice changes on disk by itself; "d" appears only when refresh
        // rereads the folder.
        l.refresh();
        QVERIFY(texts(l).contains("d"));
    }
};

ZORVA_TEST_MAIN(TestDirList, "Zorva Homescape", 11, 10, 8050)
#include "tst_dirlist.moc"
