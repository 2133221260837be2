// The command line every program answers: --help, --version, Qt's own
// options, and refusals, all read before any window or display exists.
#include "platform/statements/program.h"

#include <QTest>

using namespace zorva;

// Each check feeds parseCommandLine, versionLine or helpText one fixed AppInfo and one of two
// CommandLine shapes. QTEST_APPLESS_MAIN makes no QApplication, so all parsing is shown to work
// before any window or display exists.
class TestCommandLine : public QObject {
    Q_OBJECT
    const AppInfo homescape{.title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050};
    // plain takes no positional argument, so any bare word on its command line is refused.
    const CommandLine plain{.summary = "The desktop."};
    // withFile takes at most one positional argument named "picture"; that name shows in the usage
    // line and in an Arguments section of the help.
    const CommandLine withFile{.summary = "A viewer.", .argument = "picture", .argumentHelp = "A picture to show."};

private slots:
    // Each row gives the argument list with argv[0], which CommandLine to use, whether the program
    // goes on to run, its exit status, the expected output and the files it keeps. Status 0 with
    // run false means the program answered and exits; status 2 marks a refusal.
    void outcome_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("takesFile");
        QTest::addColumn<bool>("run");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");    // a line the output must hold
        QTest::addColumn<QString>("err");    // the whole error output
        QTest::addColumn<QStringList>("files");

        const QStringList none;
        // Messages use the base name of argv[0]: "/usr/bin/homescape", "./homescape" and
        // "homescape" all appear as "homescape".
        QTest::newRow("no options") << QStringList{"/usr/bin/homescape"} << false << true << 0 << "" << "" << none;
        QTest::newRow("--help") << QStringList{"/usr/bin/homescape", "--help"} << false << false << 0
                                << "Usage: homescape [options]" << "" << none;
        QTest::newRow("-h") << QStringList{"homescape", "-h"} << false << false << 0 << "  -v, --version  Show the version and exit." << "" << none;
        QTest::newRow("--version") << QStringList{"./homescape", "--version"} << false << false << 0
                                   << "Zorva Homescape 11.10.8050" << "" << none;
        QTest::newRow("-v") << QStringList{"homescape", "-v"} << false << false << 0
                            << "Zorva Homescape 11.10.8050" << "" << none;
        // An unknown option wins over --help even when --help comes first. Standard output stays
        // empty and the status is 2.
        QTest::newRow("help before a wrong option") << QStringList{"homescape", "--help", "--bogus"} << false << false << 2
                                                    << "" << "homescape: unknown option '--bogus' (see homescape --help)\n"
                                                    << none;
        QTest::newRow("unknown long") << QStringList{"homescape", "--bogus"} << false << false << 2
                                      << "" << "homescape: unknown option '--bogus' (see homescape --help)\n"
                                      << none;
        QTest::newRow("unknown short") << QStringList{"homescape", "-x"} << false << false << 2
                                       << "" << "homescape: unknown option '-x' (see homescape --help)\n"
                                       << none;
        // A single-dash word with "=value" is reported by the part before "=", so "-colour=red"
        // names '-colour'.
        QTest::newRow("unknown word with value") << QStringList{"homescape", "-colour=red"} << false << false << 2
                                                 << "" << "homescape: unknown option '-colour' (see homescape --help)\n"
                                                 << none;
        QTest::newRow("bundled short options are not split") << QStringList{"homescape", "-hv"} << false << false << 2
                                                             << "" << "homescape: unknown option '-hv' (see homescape --help)\n"
                                                             << none;
        // Qt's own options pass the parse with run true, so they are left for the application
        // object to read.
        QTest::newRow("Qt platform option") << QStringList{"homescape", "-platform", "wayland"} << false << true << 0 << "" << "" << none;
        QTest::newRow("Qt options, double dash and =") << QStringList{"homescape", "--style=Windows", "-reverse", "-qwindowtitle", "x"}
                                                       << false << true << 0 << "" << "" << none;
        // A Qt option that needs a value but ends the list is refused, and the message names it.
        QTest::newRow("Qt option without its value") << QStringList{"homescape", "-platform"} << false << false << 2
                                                     << "" << "homescape: missing value after '-platform' (see homescape --help)\n"
                                                     << none;
        QTest::newRow("file to a program that takes none") << QStringList{"homescape", "notes.txt"} << false << false << 2
                                                           << "" << "homescape: unexpected argument 'notes.txt' (see homescape --help)\n"
                                                           << none;
        QTest::newRow("a file") << QStringList{"photoframe", "/tmp/a b.png"} << true << true << 0 << "" << "" << QStringList{"/tmp/a b.png"};
        // "--" ends the options, so "-x.png" after it is kept as a file name rather than refused
        // as an unknown option.
        QTest::newRow("a file that looks like an option") << QStringList{"photoframe", "--", "-x.png"} << true << true << 0
                                                          << "" << "" << QStringList{"-x.png"};
        // Two positionals against a one-argument CommandLine are refused, and the message gives
        // the count ("not 2").
        QTest::newRow("two files") << QStringList{"photoframe", "a.png", "b.png"} << true << false << 2
                                   << "" << "photoframe: one picture at most, not 2 (see photoframe --help)\n"
                                   << none;
        QTest::newRow("help names the argument") << QStringList{"photoframe", "--help"} << true << false << 0
                                                 << "Usage: photoframe [options] [picture]" << "" << none;
    }
    void outcome()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, takesFile);
        QFETCH(bool, run);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, files);
        const ParsedCommandLine r = parseCommandLine(args, homescape, takesFile ? withFile : plain);
        QCOMPARE(r.run, run);
        QCOMPARE(r.status, status);
        QCOMPARE(r.err, err);
        // A non-empty out must match one whole line of the output, since help runs over many
        // lines. An empty out requires empty output, and the output is printed if that check
        // fails.
        if (out.isEmpty())
            QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        else
            QVERIFY2(r.out.split('\n').contains(out), qPrintable(r.out));
        QCOMPARE(r.files, files);
    }

    // platformGiven is true only when -platform was on the command line, so the caller knows
    // whether a display was named.
    void platformOptionLetsQtChooseTheDisplay()
    {
        QVERIFY(parseCommandLine({"homescape", "-platform", "offscreen"}, homescape, plain).platformGiven);
        QVERIFY(!parseCommandLine({"homescape"}, homescape, plain).platformGiven);
    }

    void versionUsesTheTrimmedTitle()
    {
        // The trailing space of the title is trimmed: "Zorva Dialboard " with 7, 0, 220 gives
        // "Zorva Dialboard 7.0.220".
        const AppInfo dialboard{.title = "Zorva Dialboard ", .major = 7, .minor = 0, .revision = 220};
        QCOMPARE(versionLine(dialboard), QStringLiteral("Zorva Dialboard 7.0.220"));
    }

    void helpHasSummaryAndArgument()
    {
        // Help puts the summary on its second line, after the usage line. The argument line pads
        // "picture" so that its text starts at the same column as the options.
        const QStringList lines = helpText("photoframe", withFile).split('\n');
        QCOMPARE(lines.value(1), QStringLiteral("A viewer."));
        QVERIFY(lines.contains(QStringLiteral("  picture        A picture to show.")));
        // A CommandLine without an argument gets no "Arguments:" section at all.
        QVERIFY(!helpText("homescape", plain).contains("Arguments:"));
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
