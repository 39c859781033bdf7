/*
 * Checks how the program chooses its settings folder, log folder and English module: first from
 * plain values handed to FindProgramFiles, then through the answer CurrentProgramFiles keeps, and
 * at last through a whole window. Each _data function fills the rows that the function of the same
 * name fetches by column. The program's name, its surroundings, the environment and the loaded
 * resource module belong to the whole process, so tests set them mostly through scoped objects.
 * Order matters there: the program folder or window fixture comes first, since it brings
 * surroundings of its own, and the override that replaces them comes after it.
 */
#include "WindowFixture.h"

#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

#include <sys/stat.h>

// Where the program keeps settings.ini, mrgt_log.txt and finds MRGT.ENU: beside itself
// when its folder may be written (portable), in the user's XDG folders when it may not,
// or when it lies in an install tree (installed).
class TestProgramFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void layouts_data();
    void layouts();
    void englishModule_data();
    void englishModule();
    void readOnlyPortableFolder_data();
    void readOnlyPortableFolder();
    void buildTreeEnglishModule_data();
    void buildTreeEnglishModule();
    void installedFoldersAreMadePrivate();
    void portableLayoutMakesNoFolder();
    void decidedOncePerStart();
    void kernelSaysWhetherTheFolderIsWritable();

    void installedWindowKeepsItsFilesInTheUsersFolders();
    void windowLanguage_data();
    void windowLanguage();
};

namespace {

// The log check box's text when no English module is in use. windowLanguage takes any other text
// as a sign that the module was loaded.
const QString JapaneseLogOption = QStringLiteral("ログファイルに削除結果を記録する");

// Gives the permission bits without the file type, so a folder with st_mode 040700 gives 0700. A
// failed stat gives -1, which equals no mode, so a missing folder fails the comparison instead of
// passing unnoticed.
int Mode(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// QtTest runs this after each test function and each data row, also after a failed one, so a
// module loaded for one row cannot change the language of the next.
void TestProgramFiles::cleanup()
{
    FreeResourceModule();
}

void TestProgramFiles::layouts_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("tree"); // the folder made under <root> beside <root>/bin
    QTest::addColumn<QByteArray>("configHome"); // null: unset
    QTest::addColumn<QByteArray>("stateHome");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("settings"); // {root}, {home} stand for the folders
    QTest::addColumn<QString>("log");

    // A default QByteArray is null, while QByteArray("") is empty but not null. The two rows that
    // use them tell a missing variable from one set to nothing; both must lead to the folders
    // under the home folder.
    const QByteArray unset;
    // The XDG variables are set here too, to show that a portable copy pays no heed to them.
    QTest::newRow("portable") << true << "" << QByteArray("/c") << QByteArray("/s") << false << "{root}/bin/"
                              << "{root}/bin/";
    QTest::newRow("read-only folder") << false << "" << QByteArray("/c") << QByteArray("/s") << true
                                      << "/c/marrowgate/" << "/s/marrowgate/";
    QTest::newRow("XDG folders unset") << false << "" << unset << unset << true << "{home}/.config/marrowgate/"
                                       << "{home}/.local/state/marrowgate/";
    QTest::newRow("XDG folders empty") << false << "" << QByteArray("") << QByteArray("") << true
                                       << "{home}/.config/marrowgate/" << "{home}/.local/state/marrowgate/";
    // The XDG rules demand absolute paths, so "config" and "./state" count as if they were unset
    // and the defaults under the home folder apply.
    QTest::newRow("relative XDG folders are ignored")
        << false << "" << QByteArray("config") << QByteArray("./state") << true << "{home}/.config/marrowgate/"
        << "{home}/.local/state/marrowgate/";
    // The install tree outweighs the writable folder: with share/marrowgate beside bin, the
    // program counts as installed even though it could write beside itself.
    QTest::newRow("install tree that may be written")
        << true << "share/marrowgate" << QByteArray("/c") << QByteArray("/s") << true << "/c/marrowgate/" << "/s/marrowgate/";
    QTest::newRow("read-only install tree")
        << false << "share/marrowgate" << QByteArray("/c") << QByteArray("/s") << true << "/c/marrowgate/" << "/s/marrowgate/";
    // The package of marrowgate-cli alone brings no share/marrowgate, only its documents.
    QTest::newRow("the tool's package alone, root may write bin")
        << true << "share/doc/marrowgate-cli" << QByteArray("/c") << QByteArray("/s") << true << "/c/marrowgate/"
        << "/s/marrowgate/";
    // The documents must be the program's own. A share/doc folder of something else, as in a
    // shared prefix, leaves the copy portable.
    QTest::newRow("another program's documents") << true << "share/doc/other" << QByteArray("/c") << QByteArray("/s")
                                                 << false << "{root}/bin/" << "{root}/bin/";
}

void TestProgramFiles::layouts()
{
    QFETCH(bool, writable);
    QFETCH(QString, tree);
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, stateHome);
    QFETCH(bool, installed);
    QFETCH(QString, settings);
    QFETCH(QString, log);

    QTemporaryDir root;
    QTemporaryDir home;
    QVERIFY(QDir(root.path()).mkpath("bin"));
    if (!tree.isEmpty())
        QVERIFY(QDir(root.path()).mkpath(tree));
    EnvironmentOverride homeVariable("HOME", QFile::encodeName(home.path()));
    EnvironmentOverride config("XDG_CONFIG_HOME", configHome);
    EnvironmentOverride state("XDG_STATE_HOME", stateHome);

    // Whether the folder may be written is passed in as a value, so no permissions need to be
    // changed here. The program file itself is not created either: its path is enough.
    const ProgramFiles files = FindProgramFiles(root.filePath("bin/MRGT"), {writable, {"en-US"}});
    // Takes its text by value because replace changes the string in place. With home at /tmp/h,
    // "{home}/.config/marrowgate/" becomes "/tmp/h/.config/marrowgate/".
    const auto expand = [&](QString path) {
        return path.replace("{root}", root.path()).replace("{home}", home.path());
    };
    QCOMPARE(files.installed, installed);
    QCOMPARE(files.settingsFolder, expand(settings));
    QCOMPARE(files.logFolder, expand(log));
    QVERIFY(!QFileInfo::exists(home.filePath(".config"))); // deciding makes nothing
}

// The first language alone decides: "en-GB, ja-JP" uses the module, "ja-JP, en-US" does not.
// Whatever is not Japanese counts as wanting English, so German and the C locale use it as well.
void TestProgramFiles::englishModule_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("shared"); // what lies at share/marrowgate/MRGT.ENU: "file", "folder", ""
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<bool>("used");

    QTest::newRow("English user") << false << "file" << QStringList{"en-US", "en"} << true;
    QTest::newRow("German user") << false << "file" << QStringList{"de-DE"} << true;
    QTest::newRow("C locale") << false << "file" << QStringList{"C"} << true;
    QTest::newRow("Japanese user") << false << "file" << QStringList{"ja-JP", "ja"} << false;
    QTest::newRow("Japanese without region") << false << "file" << QStringList{"ja"} << false;
    QTest::newRow("English first, Japanese second") << false << "file" << QStringList{"en-GB", "ja-JP"} << true;
    QTest::newRow("Japanese first, English second") << false << "file" << QStringList{"ja-JP", "en-US"} << false;
    QTest::newRow("no module installed") << false << "" << QStringList{"en-US"} << false;
    // Existing is not enough: the module must be a file, or its path stays empty.
    QTest::newRow("a folder named like the module") << false << "folder" << QStringList{"en-US"} << false;
    QTest::newRow("writable install tree") << true << "file" << QStringList{"en-US"} << true;
}

void TestProgramFiles::englishModule()
{
    QFETCH(bool, writable);
    QFETCH(QString, shared);
    QFETCH(QStringList, languages);
    QFETCH(bool, used);

    QTemporaryDir root;
    // share/marrowgate is made in each row, also where no module goes into it, so the rows differ
    // in the module and not in whether the program counts as installed.
    QVERIFY(QDir(root.path()).mkpath("bin") && QDir(root.path()).mkpath("share/marrowgate"));
    const QString module = root.filePath("share/marrowgate/MRGT.ENU");
    if (shared == "file")
        QVERIFY(QFile::copy(BuiltEnglishModule(), module));
    else if (shared == "folder")
        QVERIFY(QDir().mkpath(module));

    const ProgramFiles files = FindProgramFiles(root.filePath("bin/MRGT"), {writable, languages});
    QCOMPARE(files.englishModule, used ? module : QString());
}

// A portable copy in a folder that may not be written keeps the settings.ini and the log
// beside it when they are there and may be written; the others go to the user's folders.
void TestProgramFiles::readOnlyPortableFolder_data()
{
    // The two files are judged one by one, so the settings may stay beside the program while the
    // log goes to the user's folder, and the other way round.
    QTest::addColumn<bool>("settingsWritable");
    QTest::addColumn<bool>("logWritable");
    QTest::newRow("both writable") << true << true;
    QTest::newRow("settings only") << true << false;
    QTest::newRow("log only") << false << true;
    QTest::newRow("neither") << false << false;
}

void TestProgramFiles::readOnlyPortableFolder()
{
    QFETCH(bool, settingsWritable);
    QFETCH(bool, logWritable);
    QTemporaryDir root;
    EnvironmentOverride config("XDG_CONFIG_HOME", "/c");
    EnvironmentOverride state("XDG_STATE_HOME", "/s");
    const QString program = root.filePath("MRGT");
    // The braces set only the unwritable folder and the language. The two flags for the files are
    // set by name below.
    ProgramSurroundings surroundings{false, {"en-US"}};
    surroundings.settingsWritable = settingsWritable;
    surroundings.logWritable = logWritable;
    const ProgramFiles files = FindProgramFiles(program, surroundings);
    const QString beside = root.path() + "/";
    QCOMPARE(files.settingsFolder, settingsWritable ? beside : QStringLiteral("/c/marrowgate/"));
    QCOMPARE(files.logFolder, logWritable ? beside : QStringLiteral("/s/marrowgate/"));

    // What the system says: the files beside the program, writable, in a folder that is not.
    if (!settingsWritable || !logWritable)
        return;
    TempProgramFolder folder;
    QVERIFY(WriteFile(folder.file("settings.ini"), "[Settings]\n"));
    QVERIFY(WriteFile(folder.file("mrgt_log.txt"), ""));
    // Declared after the folder so that it is destroyed before it: files cannot be removed from a
    // folder that is still immutable.
    Immutable frozen(folder.path());
    if (!frozen.isSet()) {
        if (RunningAsRoot())
            QSKIP("this file system does not make folders immutable");
        // Without the immutable flag, mode 0500 has to keep the folder from being written. That
        // does not hold back root, which is why root skips the test above instead.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    // The values given here are replaced at once by the next line. The object is there to put the
    // earlier surroundings back when the test ends.
    ProgramSurroundingsOverride restored({true, {}});
    SetProgramSurroundings(std::nullopt); // ask the system, as a real start does
    const ProgramFiles found = CurrentProgramFiles();
    // Write permission comes back before the comparisons, because a failing QCOMPARE leaves the
    // function at once and the temporary folder could then not be emptied.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(found.settingsFolder, folder.path() + "/");
    QCOMPARE(found.logFolder, folder.path() + "/");
}

// Started from the build tree, the program uses the English module it built when the
// user's language is not Japanese, as an installed one does.
void TestProgramFiles::buildTreeEnglishModule_data()
{
    QTest::addColumn<bool>("buildTree"); // CMakeCache.txt beside the program
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<bool>("used");
    QTest::newRow("English user") << true << QStringList{"en-US"} << true;
    QTest::newRow("C locale") << true << QStringList{"C"} << true;
    QTest::newRow("Japanese user") << true << QStringList{"ja-JP"} << false;
    QTest::newRow("a copy outside the build tree") << false << QStringList{"en-US"} << false;
}

// The module lies in resources below the program in each row, so CMakeCache.txt alone makes the
// difference between a build tree and a mere copy.
void TestProgramFiles::buildTreeEnglishModule()
{
    QFETCH(bool, buildTree);
    QFETCH(QStringList, languages);
    QFETCH(bool, used);
    QTemporaryDir build;
    QVERIFY(QDir(build.path()).mkpath("resources"));
    QVERIFY(QFile::copy(BuiltEnglishModule(), build.filePath("resources/MRGT.ENU")));
    if (buildTree)
        QVERIFY(WriteFile(build.filePath("CMakeCache.txt"), "# CMake\n"));
    // The folder is passed as writable and there is no install tree, so the layout is portable and
    // the module cannot have been found by way of share/marrowgate.
    const ProgramFiles files = FindProgramFiles(build.filePath("MRGT"), {true, languages});
    QVERIFY(!files.installed);
    QCOMPARE(files.englishModule, used ? build.filePath("resources/MRGT.ENU") : QString());
}

void TestProgramFiles::installedFoldersAreMadePrivate()
{
    TempProgramFolder program;
    QTemporaryDir home;
    // QTemporaryDir makes its folder with mode 0700. Widening it to 0755 lets the check below tell
    // a folder left alone from one that was made private.
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::ExeOther));
    // Two levels are missing above marrowgate here, so the test also covers the folders made on
    // the way and not just the last one.
    EnvironmentOverride config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("deep/config")));
    EnvironmentOverride state("XDG_STATE_HOME", QFile::encodeName(home.filePath("state")));
    ProgramSurroundingsOverride installed({false, {"ja-JP"}});

    // Unlike FindProgramFiles, which only decides, SettingsFolder and LogFolder also make the
    // folder they return when the program is installed. The modes checked below depend on these
    // two calls.
    QCOMPARE(SettingsFolder(), home.filePath("deep/config/marrowgate/"));
    QCOMPARE(LogFolder(), home.filePath("state/marrowgate/"));
    for (const char* made : {"deep", "deep/config", "deep/config/marrowgate", "state", "state/marrowgate"})
        QCOMPARE(Mode(home.filePath(made)), 0700);
    QCOMPARE(Mode(home.path()), 0755); // a folder that was there is left as it was

    // A folder removed while the program runs is made again before the next write.
    QVERIFY(QDir(home.filePath("state")).removeRecursively());
    // The decision is kept, but the making is not: each call has to look whether the folder is
    // still there.
    QCOMPARE(LogFolder(), home.filePath("state/marrowgate/"));
    QCOMPARE(Mode(home.filePath("state/marrowgate")), 0700);
}

void TestProgramFiles::portableLayoutMakesNoFolder()
{
    // The program is said to lie in a folder that does not exist. Both calls must still return
    // that path and leave the folder unmade, since a portable copy's folder is not theirs to
    // create.
    TempProgramFolder program("gone/MRGT");
    QCOMPARE(SettingsFolder(), program.path() + "/gone/");
    QCOMPARE(LogFolder(), program.path() + "/gone/");
    QVERIFY(!QFileInfo::exists(program.file("gone")));
}

void TestProgramFiles::decidedOncePerStart()
{
    TempProgramFolder program;
    QTemporaryDir home;
    EnvironmentOverride config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("first")));
    ProgramSurroundingsOverride installed({false, {"ja-JP"}});
    QCOMPARE(CurrentProgramFiles().settingsFolder, home.filePath("first/marrowgate/"));

    // Changes the environment after the first answer was given. The same answer must come back, or
    // settings read from one folder could be saved to another within a single run.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("second")));
    QCOMPARE(CurrentProgramFiles().settingsFolder, home.filePath("first/marrowgate/"));
    // Naming the program again drops the kept answer, even though the name leads to the same
    // folder. The surroundings stay in force, so the new answer is again an XDG folder, now
    // "second".
    SetExeName(program.file("MRGT")); // a new start
    QCOMPARE(CurrentProgramFiles().settingsFolder, home.filePath("second/marrowgate/"));
}

void TestProgramFiles::kernelSaysWhetherTheFolderIsWritable()
{
    TempProgramFolder program;
    ProgramSurroundingsOverride restored({true, {}}); // puts back the folder's own when the test ends
    SetProgramSurroundings(std::nullopt);              // ask the system, as a real start does
    // Has to be asked before the folder is frozen: a fresh temporary folder may be written, which
    // makes the copy portable.
    QVERIFY(!CurrentProgramFiles().installed);
    QCOMPARE(CurrentProgramFiles().settingsFolder, program.path() + "/");

    // An immutable folder may not be written, even by root (whom access checks let pass
    // a folder of mode 0555).
    Immutable frozen(program.path());
    if (!frozen.isSet())
        QSKIP("this file system does not make folders immutable");
    // The portable answer from above is still kept, so the program must be named again before the
    // system is asked about the frozen folder.
    SetExeName(program.file("MRGT"));
    QVERIFY(CurrentProgramFiles().installed);
}

void TestProgramFiles::installedWindowKeepsItsFilesInTheUsersFolders()
{
    WindowFixture f;
    QTemporaryDir home;
    EnvironmentOverride config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    EnvironmentOverride state("XDG_STATE_HOME", QFile::encodeName(home.filePath("state")));
    ProgramSurroundingsOverride installed({false, {"ja-JP"}});
    // Written before the window is created, because the form reads its settings then. The
    // different widths, 640 here and 999 beside the program, show which file was read.
    QVERIFY(WriteFile(home.filePath("config/marrowgate/settings.ini"), "[Settings]\nWidth=640\n"));
    QVERIFY(WriteFile(f.program.file("settings.ini"), "[Settings]\nWidth=999\n")); // not looked at

    TForm1& form = f.create();
    QCOMPARE(form.EditWidth->text(), QStringLiteral("640"));
    form.AddLog(QStringLiteral("a line"));
    form.SaveLogFile();
    // A value changed by hand shows that closing the window writes the current fields and does not
    // merely leave the old file in place.
    form.EditHeight->setText(QStringLiteral("480"));
    form.show();
    QVERIFY(form.close());

    // Only the start is compared: the whole [Settings] section in its order, up to the heading of
    // [Window], whose values are left open.
    QVERIFY(ReadFile(home.filePath("config/marrowgate/settings.ini"))
                .startsWith("[Settings]\nWidth=640\nExcludeExtensions=jpg,png,webp\nDeleteSmallImage=0\nHeight=480\n"
                            "UseRecycleBin=1\nEnableLog=1\n\n[Window]\n"));
    QVERIFY(QString::fromUtf8(ReadFile(home.filePath("state/marrowgate/mrgt_log.txt"))).endsWith(" a line\r\n"));
    // Hidden files are listed too, so a log or a leftover temporary file beside the program would
    // be noticed.
    QCOMPARE(QDir(f.program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"settings.ini"});
    QCOMPARE(ReadFile(f.program.file("settings.ini")), QByteArray("[Settings]\nWidth=999\n"));
    QVERIFY(f.dialogs.boxes.isEmpty());
}

void TestProgramFiles::windowLanguage_data()
{
    QTest::addColumn<QString>("beside"); // MRGT.ENU beside the program: "module", "damaged", ""
    QTest::addColumn<QString>("shared"); // share/marrowgate/MRGT.ENU: "module", "damaged", ""
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<bool>("english");

    QTest::newRow("installed module, English user") << "" << "module" << QStringList{"en-US"} << true;
    QTest::newRow("installed module, Japanese user") << "" << "module" << QStringList{"ja-JP"} << false;
    QTest::newRow("module beside, Japanese user") << "module" << "module" << QStringList{"ja-JP"} << true;
    QTest::newRow("module beside wins") << "module" << "damaged" << QStringList{"en-US"} << true;
    // The search stops at the first module found, even if it cannot be loaded. The good one in
    // share/marrowgate is not tried, and the built-in Japanese texts remain.
    QTest::newRow("damaged module beside wins too") << "damaged" << "module" << QStringList{"en-US"} << false;
    QTest::newRow("damaged installed module") << "" << "damaged" << QStringList{"en-US"} << false;
}

void TestProgramFiles::windowLanguage()
{
    QFETCH(QString, beside);
    QFETCH(QString, shared);
    QFETCH(QStringList, languages);
    QFETCH(bool, english);

    // The program is put in bin so that share/marrowgate lies where an install tree has it, beside
    // the program's folder.
    WindowFixture f("bin/MRGT");
    // Makes the folder in each case, also when nothing is to be put there, so bin and
    // share/marrowgate exist in all rows. QFile::copy does not create missing folders, hence the
    // mkpath before it; WriteFile needs none.
    const auto put = [](const QString& what, const QString& path) {
        if (what == "module")
            return QDir().mkpath(QFileInfo(path).path()) && QFile::copy(BuiltEnglishModule(), path);
        if (what == "damaged")
            return WriteFile(path, "not a module");
        return QDir().mkpath(QFileInfo(path).path());
    };
    QVERIFY(put(beside, f.program.file("bin/MRGT.ENU")));
    QVERIFY(put(shared, f.program.file("share/marrowgate/MRGT.ENU")));
    QTemporaryDir home;
    EnvironmentOverride config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    EnvironmentOverride state("XDG_STATE_HOME", QFile::encodeName(home.filePath("state")));
    ProgramSurroundingsOverride installed({false, languages});

    TForm1& form = f.create();
    // The language is checked in two places, a text on the form and one loaded by its identifier,
    // so a window that is only partly translated fails. Both are read after create, when the
    // module has been chosen.
    QCOMPARE(form.CheckBoxEnableLog->text() != JapaneseLogOption, english);
    QCOMPARE(LoadStr(sSponsorDefaultText).startsWith("[PR] What"), english);
}

// The window tests need widgets, so this main makes a full application object and not just a core
// one.
QTEST_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"
