// ZorvaWord: the menu commands, their shortcuts over the text box, and the
// one file it ever touches.
#include "deskwork/deskwork.h"
#include "deskwork/word.h"
#include "fakehost.h"
#include "testmain.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zorva;
using deskwork::Form13;

namespace {

// Runs a test inside an empty folder as the current directory.
class InTempDir {
public:
    // m_dir is declared before m_old, so the temporary folder exists before the old path is saved
    // and the process moves into it.
    InTempDir() : m_old(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    // The destructor body runs before the members are destroyed, so the process leaves the folder
    // before QTemporaryDir removes it.
    ~InTempDir() { QDir::setCurrent(m_old); }
    QString path() const { return m_dir.path(); }
    // Hidden entries are included and . and .. left out, so an empty list means the program
    // created nothing at all in the folder.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
private:
    QTemporaryDir m_dir;
    QString m_old;
};

QString fileContents(const QString& path)
{
    QFile f(path);
    // The marker text differs from anything the tests write, so a missing or unopenable file
    // cannot pass for an empty one.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<unreadable>");
}

Form13& openWord()
{
    Form13& w = rt().show<Form13>();
    // Waits for activation, not just exposure, because the first test checks that the text box
    // holds keyboard focus.
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("ZorvaWord did not become active");
    return w;
}

} // namespace

class TestWordProcessor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { deskwork::registerForms(); }

    void opensWithFocusInAnEmptyTextBox()
    {
        test::HostScope scope;
        Form13& w = openWord();
        QCOMPARE(w.caption(), QString("ZorvaWord"));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w.menuBar() && w.menuBar()->isVisible());
        QCOMPARE(w.Text1->text(), QString());
        QCOMPARE(QApplication::focusWidget(), w.Text1);
        QTest::keyClicks(w.Text1, "typed");
        QCOMPARE(w.Text1->text(), QString("typed"));
    }

    void newAndSaveEmptyTheTextAndWriteNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        // The command column holds a menu action's object name, looked up with findChild when the
        // row runs; the text column is what the box holds before the command.
        QTest::newRow("New, with text") << "mfs" << "a letter\nof two lines";
        QTest::newRow("New, empty") << "mfs" << "";
        QTest::newRow("Save, with text") << "mfn" << "a letter\nof two lines";
        QTest::newRow("Save, empty") << "mfn" << "";
    }
    void newAndSaveEmptyTheTextAndWriteNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        test::HostScope scope;
        InTempDir dir;
        Form13& w = openWord();
        w.Text1->setText(text);
        w.findChild<QAction*>(command)->trigger();
        QCOMPARE(w.Text1->text(), QString());
        // An empty folder, no message and nothing printed: neither command writes a file or
        // reports anything.
        QCOMPARE(dir.entries(), QStringList());
        QCOMPARE(scope.host.messages.size(), 0);
        QCOMPARE(scope.host.printed.size(), 0);
    }

    void openCreatesAnEmptyDocumentWhenMissing()
    {
        test::HostScope scope;
        InTempDir dir;
        Form13& w = openWord();
        // The first pass finds no document.txt and Open creates it empty; the second finds that
        // empty file and must still load it and clear the text, so two messages are recorded in
        // all.
        for (const QString& before : {QString("some text"), QString()}) {
            w.Text1->setText(before);
            w.mop->trigger();
            QCOMPARE(dir.entries(), QStringList{"document.txt"});
            QCOMPARE(QFileInfo(dir.path() + "/document.txt").size(), 0);
            QCOMPARE(w.Text1->text(), QString());
        }
        QCOMPARE(scope.host.messages.size(), 2);
        for (const auto& m : scope.host.messages) {
            QCOMPARE(m.text, QString("Document loaded"));
            QCOMPARE(m.style, int(MsgOk));
            QCOMPARE(m.title, QString("Zorva Deskwork"));
        }
    }

    void openKeepsAnExistingDocument_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("the file itself") << false;
        QTest::newRow("a link to it") << true;
    }
    void openKeepsAnExistingDocument()
    {
        QFETCH(bool, throughLink);
        test::HostScope scope;
        InTempDir dir;
        // With a link, the content lives in kept.txt and document.txt is a symbolic link to it, so
        // Open must follow the link and leave the target's content untouched.
        const QString path = dir.path() + (throughLink ? "/kept.txt" : "/document.txt");
        if (throughLink)
            QVERIFY(QFile::link(path, dir.path() + "/document.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Dear reader,\nthis stays.\n");
        }
        Form13& w = openWord();
        w.Text1->setText("typed");
        w.mop->trigger();
        QCOMPARE(fileContents(path), QString("Dear reader,\nthis stays.\n"));
        QCOMPARE(w.Text1->text(), QString());
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, QString("Document loaded"));
    }

    void openThatCannotCreateTellsAndKeepsTheText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder named document.txt") << "folder";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("a FIFO named document.txt") << "fifo";
        QTest::newRow("a device named document.txt") << "device";
        QTest::newRow("a link to nowhere") << "dangling";
        QTest::newRow("a link into a missing folder") << "dangling-folder";
    }
    void openThatCannotCreateTellsAndKeepsTheText()
    {
        QFETCH(QString, kind);
        const bool readOnlyFolder = kind == "read-only";
        // The superuser ignores folder permissions, so the read-only case could not fail to create
        // the file and is skipped.
        if (readOnlyFolder && geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        test::HostScope scope;
        InTempDir dir;
        // encodeName yields the path in the local 8-bit encoding that the POSIX calls mkfifo and
        // open take.
        const QByteArray doc = QFile::encodeName(dir.path() + "/document.txt");
        if (readOnlyFolder)
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        else if (kind == "folder")
            QVERIFY(QDir(dir.path()).mkdir("document.txt"));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(doc.constData(), 0600), 0);
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/null", dir.path() + "/document.txt"));
        // "dangling" points at a missing file in the same folder, "dangling-folder" at a file
        // inside a folder that does not exist; the path is computed for every kind but linked only
        // for those two.
        const QString nowhere = dir.path() + (kind == "dangling" ? "/elsewhere.txt" : "/missing/elsewhere.txt");
        if (kind.startsWith("dangling"))
            QVERIFY(QFile::link(nowhere, dir.path() + "/document.txt"));
        // Should Open block on the FIFO, a reader comes after 5 s and the test fails.
        std::atomic<bool> done = false, rescued = false;
        // Polls done every 10 ms for up to 500 rounds, 5 s in all; if Open is still stuck on the
        // FIFO, opening it for reading lets a blocked open for writing return, and rescued records
        // that it was needed.
        std::thread watchdog([&] {
            for (int i = 0; i < 500 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done && kind == "fifo") {
                rescued = true;
                const int fd = ::open(doc.constData(), O_RDONLY | O_NONBLOCK);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ::close(fd);
            }
        });
        // Join sets done and joins in its destructor, so the thread ends even when a QVERIFY or
        // QCOMPARE returns early; destroying a still joinable std::thread would call
        // std::terminate.
        struct Join {
            std::thread& t;
            std::atomic<bool>& d;
            ~Join()
            {
                d = true;
                t.join();
            }
        } join{watchdog, done};
        Form13& w = openWord();
        w.Text1->setText("unsaved words");
        w.mop->trigger();
        // Setting done right away lets the watchdog leave its loop within 10 ms instead of
        // sleeping out the 5 s.
        done = true;
        QVERIFY2(!rescued, "Open blocked on the FIFO");
        if (readOnlyFolder)
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // A failed Open keeps the typed text, posts one error message naming document.txt and
        // never the success text, and leaves the window and program running.
        QCOMPARE(w.Text1->text(), QString("unsaved words"));
        QCOMPARE(scope.host.messages.size(), 1);
        const auto& m = scope.host.messages[0];
        QCOMPARE(m.style, int(MsgError));
        QCOMPARE(m.title, QString("Zorva Deskwork"));
        QVERIFY2(m.text.contains("document.txt"), qPrintable(m.text));
        QVERIFY(!m.text.contains("loaded"));
        QVERIFY(!rt().ended());
        QVERIFY(w.isVisible());
        // Nothing was made where the link points.
        if (kind.startsWith("dangling")) {
            QVERIFY(!QFileInfo::exists(nowhere));
            QVERIFY(QFileInfo(dir.path() + "/document.txt").isSymLink());
        }
        // The folder is fixed: Open works again.
        if (readOnlyFolder) {
            // With write permission restored, the same window's Open now creates the file and
            // reports success.
            w.mop->trigger();
            QCOMPARE(scope.host.messages.last().text, QString("Document loaded"));
        }
    }

    void printSendsTheWholeTextAsOneDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("one line") << QString("Hello printer");
        // The long row has 200 numbered lines followed by one last line of 2200 characters.
        QString lng;
        for (int i = 0; i < 200; ++i)
            lng += QString("Line %1 of a long letter\n").arg(i);
        lng += QString("a very long last line ").repeated(100);
        QTest::newRow("long") << lng;
    }
    void printSendsTheWholeTextAsOneDocument()
    {
        QFETCH(QString, text);
        test::HostScope scope;
        Form13& w = openWord();
        w.Text1->setText(text);
        w.mpr->trigger();
        // However long the text, exactly one document is printed and printer() is left with none
        // pending.
        QCOMPARE(scope.host.printed.size(), 1);
        // Joining the printed lines with newlines must rebuild the text exactly, the empty text
        // included.
        QCOMPARE(test::FakeHost::lines(scope.host.printed[0]).join('\n'), text);
        QVERIFY(!printer().hasPendingDocument());
        QCOMPARE(w.Text1->text(), text);
        QCOMPARE(scope.host.messages.size(), 0);
    }

    void copyTakesTheWholeTextWhateverIsSelected()
    {
        test::HostScope scope;
        Form13& w = openWord();
        w.Text1->setText("first line\nsecond line");
        QTextCursor c = w.Text1->textCursor();
        // "first " is 6 characters, so positions 6 to 10 select "line" in the first line.
        c.setPosition(6);
        c.setPosition(10, QTextCursor::KeepAnchor);
        w.Text1->setTextCursor(c);
        QCOMPARE(w.Text1->selectedText(), QString("line"));
        // Ctrl+C puts the whole text on the host clipboard, ignoring the selection, and leaves
        // that selection as it was.
        QTest::keyClick(w.Text1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(scope.host.clipboard, QString("first line\nsecond line"));
        QCOMPARE(w.Text1->selectedText(), QString("line"));
        // Clearing the clipboard first shows that the menu's Copy entry writes it on its own.
        scope.host.clipboard.clear();
        w.mco->trigger();
        QCOMPARE(scope.host.clipboard, QString("first line\nsecond line"));
    }

    // Each shortcut runs its menu entry while the text box has the focus, and
    // the text box never sees the key.
    void shortcutsBelongToTheMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("ended");
        const QString words = "Some words here";
        const QString about = "Zorva Deskwork, version 2.0. ";
        // The text column is the expected text after the key: empty for New, Open and Save,
        // unchanged for the rest, so Paste too leaves the words alone.
        QTest::newRow("Ctrl+N new") << int(Qt::Key_N) << "" << "" << 0 << "elsewhere" << false;
        QTest::newRow("Ctrl+O open") << int(Qt::Key_O) << "" << "Document loaded" << 0 << "elsewhere" << false;
        QTest::newRow("Ctrl+S save") << int(Qt::Key_S) << "" << "" << 0 << "elsewhere" << false;
        QTest::newRow("Ctrl+P print") << int(Qt::Key_P) << words << "" << 1 << "elsewhere" << false;
        QTest::newRow("Ctrl+C copy") << int(Qt::Key_C) << words << "" << 0 << words << false;
        QTest::newRow("Ctrl+V paste") << int(Qt::Key_V) << words << "" << 0 << "elsewhere" << false;
        QTest::newRow("Ctrl+A about") << int(Qt::Key_A) << words << about << 0 << "elsewhere" << false;
        QTest::newRow("Ctrl+Q exit") << int(Qt::Key_Q) << words << "" << 0 << "elsewhere" << true;
    }
    void shortcutsBelongToTheMenu()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, printed);
        QFETCH(QString, clipboard);
        QFETCH(bool, ended);
        test::HostScope scope;
        InTempDir dir;
        // Both clipboards hold "elsewhere": the fake host's shows whether Copy ran, and the system
        // clipboard is what the text box itself would paste if Ctrl+V reached it, which would
        // change the text.
        scope.host.clipboard = "elsewhere";
        QApplication::clipboard()->setText("elsewhere");
        Form13& w = openWord();
        QPointer<TextBox> box = w.Text1;
        QTest::keyClicks(w.Text1, "Some words here");
        QTextCursor c = w.Text1->textCursor();
        // The caret sits at 5, just after "Some ", with nothing selected, so a key that reached
        // the text box would edit or select there.
        c.setPosition(5);
        w.Text1->setTextCursor(c);

        QTest::keyClick(w.Text1, Qt::Key(key), Qt::ControlModifier);

        QCOMPARE(rt().ended(), ended);
        // Exit unloads the window, so w must not be used past this point.
        if (ended) {
            QVERIFY(rt().loadedForms().isEmpty());
            return;
        }
        QCOMPARE(w.Text1->text(), text);
        // The text box's own Ctrl+A would select everything; finding no selection shows the menu
        // took the key.
        QVERIFY(!w.Text1->textCursor().hasSelection());
        QCOMPARE(scope.host.printed.size(), printed);
        QCOMPARE(scope.host.clipboard, clipboard);
        if (message.isEmpty()) {
            QCOMPARE(scope.host.messages.size(), 0);
        } else {
            QCOMPARE(scope.host.messages.size(), 1);
            QVERIFY2(scope.host.messages[0].text.startsWith(message), qPrintable(scope.host.messages[0].text));
            QCOMPARE(scope.host.messages[0].style, int(MsgOk));
            QCOMPARE(scope.host.messages[0].title, QString("Zorva Deskwork"));
        }
    }

    void aboutIsOneLineWithTheCopyright()
    {
        test::HostScope scope;
        Form13& w = openWord();
        w.mhab->trigger();
        QCOMPARE(scope.host.messages.size(), 1);
        const QString t = scope.host.messages[0].text;
        QVERIFY(t.startsWith("Zorva Deskwork, version 2.0. "));
        QVERIFY(t.contains("Copyright"));
        // No newline anywhere: the About text is a single line.
        QVERIFY(!t.contains('\n'));
    }

    void pasteAndToolsDoNothing()
    {
        test::HostScope scope;
        scope.host.clipboard = "from the clipboard";
        Form13& w = openWord();
        w.Text1->setText("kept");
        // Neither Paste nor opening the empty Tools menu changes the text or posts a message, even
        // with text on the clipboard.
        w.mpaste->trigger();
        w.mtools->menuAction()->trigger();
        QVERIFY(w.mtools->actions().isEmpty());
        QCOMPARE(w.Text1->text(), QString("kept"));
        QCOMPARE(scope.host.messages.size(), 0);
    }
};

ZORVA_TEST_MAIN(TestWordProcessor, .title = "Zorva Deskwork", .major = 2, .minor = 0, .revision = 0)
#include "tst_wordproc.moc"
