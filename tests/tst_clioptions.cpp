// The command line of marrowgate-cli, parsed: what each form of an option gives, and what
// is bad usage.

#include "TestSupport.h"

#include "cli/CliOptions.h"
#include "core/ProgramPaths.h"

#include <QtTest>

// Pins down how the command line is read: which arguments give which options, which are refused,
// how an image size is written, and which environment variables decide the language. Each slot
// ending in _data fills a table, and QtTest runs the slot of the same name once per row, so a new
// case is normally just a new row. Columns are fetched by name and type, so both must agree
// between the two slots. The declaration here lets the action enum travel through such a table,
// whose values are held as QVariant.
Q_DECLARE_METATYPE(CliOptions::Action)

class TestCliOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsed_data();
    void parsed();
    void badUsage_data();
    void badUsage();
    void imageSize_data();
    void imageSize();
    void language_data();
    void language();
};

void TestCliOptions::parsed_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<CliOptions::Action>("action");
    QTest::addColumn<QList<QByteArray>>("folders");
    // A separate mark is needed because an empty keep list is a valid value: "--keep=" gives a
    // list that is present but empty.
    QTest::addColumn<QString>("keep");     // "-" when not given
    QTest::addColumn<int>("mode");         // -1 not given, 0 permanent, 1 trash
    QTest::addColumn<QString>("size");     // "" when not given
    // Only membership counts, so the order of the letters is free. A letter left out is checked
    // too: that flag must be off.
    QTest::addColumn<QString>("flags");    // n y j l q v L 0 for the flags given

    using L = QList<QByteArray>;
    QTest::newRow("a folder") << L{"dir"} << CliOptions::Action::Clean << L{"dir"} << "-" << -1 << "" << "";
    QTest::newRow("long options") << L{"--keep", "jpg", "--permanent", "--dry-run", "--yes", "--json", "--no-log", "a", "b"}
                                  << CliOptions::Action::Clean << L{"a", "b"} << "jpg" << 0 << "" << "nyjl";
    QTest::newRow("value after =") << L{"--keep=jpg,png", "--small-images=30x40", "a"} << CliOptions::Action::Clean
                                   << L{"a"} << "jpg,png" << -1 << "30x40" << "";
    QTest::newRow("empty keep list") << L{"--keep=", "a"} << CliOptions::Action::Clean << L{"a"} << "" << -1 << "" << "";
    QTest::newRow("grouped short options") << L{"-nyqv", "a"} << CliOptions::Action::Clean << L{"a"} << "-" << -1 << ""
                                           << "nyqv";
    // The rest of the word after k is its value. Read as a group of flags, "-kjpg" would turn on j
    // and p, which the empty flags and the mode -1 rule out.
    QTest::newRow("value attached") << L{"-kjpg", "-s10x20", "a"} << CliOptions::Action::Clean << L{"a"} << "jpg" << -1
                                    << "10x20" << "";
    // With nothing left in the word after k, the next argument becomes the value, so "txt" is not
    // a folder.
    QTest::newRow("value at the group's end") << L{"-yk", "txt", "a"} << CliOptions::Action::Clean << L{"a"} << "txt" << -1
                                              << "" << "y";
    // After "--" even words that look like options are folders; mode -1 shows that "--trash" was
    // not obeyed.
    QTest::newRow("folders after --") << L{"-y", "--", "-k", "--trash", "-"} << CliOptions::Action::Clean
                                      << L{"-k", "--trash", "-"} << "-" << -1 << "" << "y";
    QTest::newRow("folders among options") << L{"a", "--trash", "b"} << CliOptions::Action::Clean << L{"a", "b"} << "-"
                                           << 1 << "" << "";
    // The byte E9 followed by a space is not valid UTF-8, so a round trip through QString would
    // change the name. The trailing space must survive as well.
    QTest::newRow("a folder's bytes kept") << L{QByteArray("caf\xe9 "), "-p"} << CliOptions::Action::Clean
                                           << L{QByteArray("caf\xe9 ")} << "-" << 0 << "" << "";
    QTest::newRow("undo") << L{"--undo", "-y"} << CliOptions::Action::Undo << L{} << "-" << -1 << "" << "y";
    // The "2" goes to the run, not to the folders. The test recognises this row by its name, so
    // renaming it here means renaming it there.
    QTest::newRow("undo a chosen run") << L{"--undo", "2", "-y"} << CliOptions::Action::Undo << L{} << "-" << -1 << ""
                                       << "y";
    QTest::newRow("history") << L{"--history", "--json"} << CliOptions::Action::History << L{} << "-" << -1 << "" << "j";
    // The two modes together are refused without "--help", as the "both modes" row of the bad
    // usage table shows.
    QTest::newRow("help over bad usage") << L{"-p", "--trash", "--help"} << CliOptions::Action::Help << L{} << "-" << -1 << ""
                                         << "";
    QTest::newRow("list") << L{"--list", "-n", "a"} << CliOptions::Action::Clean << L{"a"} << "-" << -1 << "" << "nL";
    // "-0" alone turns on list as well as null, hence both L and 0.
    QTest::newRow("-0 lists") << L{"-n0", "a"} << CliOptions::Action::Clean << L{"a"} << "-" << -1 << "" << "nL0";
    QTest::newRow("--null with --list") << L{"--null", "--list", "a"} << CliOptions::Action::Clean << L{"a"} << "-" << -1 << ""
                                        << "L0";
    QTest::newRow("--json --list") << L{"--json", "--list", "a"} << CliOptions::Action::Clean << L{"a"} << "-" << -1 << ""
                                   << "jL";
    QTest::newRow("version") << L{"-V"} << CliOptions::Action::Version << L{} << "-" << -1 << "" << "";
}

void TestCliOptions::parsed()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(CliOptions::Action, action);
    QFETCH(QList<QByteArray>, folders);
    QFETCH(QString, keep);
    QFETCH(int, mode);
    QFETCH(QString, size);
    QFETCH(QString, flags);
    QString error;
    const std::optional<CliOptions> options = ParseCliOptions(arguments, error);
    // Stops the row on failure, before the empty optional is dereferenced below, and prints the
    // parser's own message.
    QVERIFY2(options, qPrintable(error));
    QCOMPARE(options->action, action);
    // For these two actions the other columns are placeholders and are not compared.
    if (action == CliOptions::Action::Help || action == CliOptions::Action::Version)
        return;
    QCOMPARE(options->folders, folders);
    QCOMPARE(options->keep.has_value(), keep != QLatin1String("-"));
    if (options->keep)
        QCOMPARE(*options->keep, keep);
    // Folds the three states into one number: no value is -1, false (permanent) is 0, true (trash)
    // is 1.
    QCOMPARE(options->useTrash.has_value() ? int(*options->useTrash) : -1, mode);
    // Rebuilds the text from the pair, so 30 and 40 give "30x40" and swapped sides would fail. A
    // null QString equals the "" in the table.
    QCOMPARE(options->smallImages ? QStringLiteral("%1x%2").arg(options->smallImages->first).arg(options->smallImages->second)
                                  : QString(),
             size);
    QCOMPARE(options->dryRun, flags.contains(QLatin1Char('n')));
    QCOMPARE(options->yes, flags.contains(QLatin1Char('y')));
    QCOMPARE(options->json, flags.contains(QLatin1Char('j')));
    QCOMPARE(options->noLog, flags.contains(QLatin1Char('l')));
    QCOMPARE(options->quiet, flags.contains(QLatin1Char('q')));
    QCOMPARE(options->verbose, flags.contains(QLatin1Char('v')));
    // The tag is a C string; wrapping one side in QByteArray compares the characters, not the
    // pointers.
    QCOMPARE(options->run, QTest::currentDataTag() == QByteArray("undo a chosen run") ? QStringLiteral("2") : QString());
    QCOMPARE(options->list, flags.contains(QLatin1Char('L')));
    QCOMPARE(options->null, flags.contains(QLatin1Char('0')));
}

void TestCliOptions::badUsage_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    using L = QList<QByteArray>;
    QTest::newRow("nothing") << L{};
    QTest::newRow("options only") << L{"-y", "-p"};
    QTest::newRow("unknown long") << L{"--keepp", "a"};
    QTest::newRow("unknown short") << L{"-z", "a"};
    QTest::newRow("keep at the end") << L{"a", "--keep"};
    QTest::newRow("size at the end") << L{"a", "-s"};
    QTest::newRow("bad size") << L{"-s", "big", "a"};
    QTest::newRow("value on a flag") << L{"--dry-run=1", "a"};
    QTest::newRow("both modes") << L{"--trash", "-p", "a"};
    QTest::newRow("undo with two runs") << L{"--undo", "1", "2"};
    QTest::newRow("history with a folder") << L{"--history", "a"};
    QTest::newRow("history and undo") << L{"--history", "--undo"};
    // Help does not excuse an unknown option that comes before it, unlike the conflicting modes in
    // the other table.
    QTest::newRow("unknown option before --help") << L{"--force", "-h"};
    // "-0" is what clashes here: "--json" with "--list" is accepted.
    QTest::newRow("raw names in JSON") << L{"-0", "--json", "a"};
}

void TestCliOptions::badUsage()
{
    QFETCH(QList<QByteArray>, arguments);
    QString error;
    QVERIFY(!ParseCliOptions(arguments, error));
    // A refusal must come with a message, but its wording is left open.
    QVERIFY(!error.isEmpty());
}

void TestCliOptions::imageSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // 0: not a size
    QTest::addColumn<int>("height");
    QTest::newRow("x") << "300x200" << 300 << 200;
    QTest::newRow("X") << "300X200" << 300 << 200;
    QTest::newRow("times sign") << QStringLiteral("300\u00D7200") << 300 << 200;
    QTest::newRow("blanks") << " 64 x 48 " << 64 << 48;
    QTest::newRow("one number") << "300" << 0 << 0;
    QTest::newRow("zero") << "0x10" << 0 << 0;
    QTest::newRow("negative") << "-1x10" << 0 << 0;
    // 1234567890 still fits a 32-bit int, so the refusal does not come from integer overflow.
    QTest::newRow("too long") << "1234567890x10" << 0 << 0;
    QTest::newRow("words") << "wide" << 0 << 0;
}

void TestCliOptions::imageSize()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);
    const std::optional<QPair<int, int>> size = ParseImageSize(text);
    // A width of 0 in the table stands for a refused text; its height is then not looked at.
    QCOMPARE(size.has_value(), width > 0);
    if (size)
        QCOMPARE(*size, qMakePair(width, height));
}

void TestCliOptions::language_data()
{
    // Unset: a null value.
    QTest::addColumn<QByteArray>("language"); // LANGUAGE
    QTest::addColumn<QByteArray>("all");      // LC_ALL
    QTest::addColumn<QByteArray>("messages"); // LC_MESSAGES
    QTest::addColumn<QByteArray>("lang");     // LANG
    QTest::addColumn<bool>("japanese");
    // Null, unlike the QByteArray("") of a later row, which is a variable that is set but empty.
    const QByteArray unset;
    QTest::newRow("LANG") << unset << unset << unset << QByteArray("ja_JP.UTF-8") << true;
    QTest::newRow("LANG in English") << unset << unset << unset << QByteArray("en_US.UTF-8") << false;
    QTest::newRow("LANGUAGE over LANG") << QByteArray("ja") << unset << unset << QByteArray("en_US.UTF-8") << true;
    // Only the first entry decides: neither the later "ja" nor the Japanese LANG makes this row
    // true.
    QTest::newRow("LANGUAGE's first entry") << QByteArray("de:ja") << unset << unset << QByteArray("ja_JP.UTF-8") << false;
    QTest::newRow("LANGUAGE over LC_ALL") << QByteArray("ja_JP") << QByteArray("C") << unset << unset << true;
    QTest::newRow("LC_ALL over LC_MESSAGES") << unset << QByteArray("C") << QByteArray("ja_JP.UTF-8") << unset << false;
    QTest::newRow("LC_MESSAGES over LANG") << unset << unset << QByteArray("ja_JP.UTF-8") << QByteArray("en_GB") << true;
    QTest::newRow("an empty LANGUAGE is not set") << QByteArray("") << unset << unset << QByteArray("ja_JP.UTF-8") << true;
    // Guards against a match on the first letter alone.
    QTest::newRow("Javanese is not Japanese") << unset << unset << unset << QByteArray("jv_ID") << false;
}

// The window and the command line take the user's language by the same rule.
void TestCliOptions::language()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, lang);
    QFETCH(bool, japanese);
    // All four are given in each row, unset ones included, so the tester's own locale cannot
    // decide the result. They must be in place before UserLanguages() is called.
    const EnvironmentOverride variables[] = {{"LANGUAGE", language}, {"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
    Q_UNUSED(variables);
    QCOMPARE(IsJapanese(UserLanguages()), japanese);
}

// Runs with a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_clioptions.moc"
