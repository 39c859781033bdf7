/*
 * Tests the Windows platform layer against real files in a temporary folder that init() makes anew
 * for each test and data row. Folders are opened as handles and their entries addressed by single
 * names, with an EntryId to confirm that a name still leads to the folder that was listed. On top
 * of that the tests move files to the Recycle Bin and back, run whole cleanups, and pass arguments
 * between two instances. Errors that cannot be caused at will are injected for the length of a
 * block. Where Wine lacks a Windows feature, the test is skipped only after the lack has shown
 * itself.
 */
#include "TestSupport.h"
#include "WindowsFiles.h"

#include "core/ProgramPaths.h"
#include "engine/HeifSize.h"
#include "engine/CleanupRun.h"
#include "core/TextFunctions.h"
#include "platform/FileSystem.h"
#include "engine/ImageSizeReader.h"
#include "platform/FileSystemFaults.h"
#include "platform/RecycleBin_win.h"
#include "platform/FolderHandle.h"
#include "platform/FolderReader.h"
#include "platform/RegularFile.h"
#include "platform/SingleInstance.h"
#include "platform/TickCount.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

// Lets the results of a restore stand in a data column.
Q_DECLARE_METATYPE(RestoreResult)

// The Windows platform layer: folders by handle, the Recycle Bin's $I/$R pairs, the
// single-instance mark and hand-over, the program's own files, the clock, HEIF headers.
class TestPlatformWin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void foldersAreOpenedByHandle();
    void childIsOpenedOnlyWhenExpected();
    void listingComesInBatches();
    void namesComeBackUnchanged_data();
    void namesComeBackUnchanged();
    void removalKeepsToFiles();
    void renameNeverReplaces();
    void linksAreNeverEntered();
    void failuresSayWhy();
    void listingFallsBackToPlainerKinds_data();
    void listingFallsBackToPlainerKinds();
    void readOnlyFilesAreRemoved_data();
    void readOnlyFilesAreRemoved();
    void systemEntriesStay();
    void cloudFilesAreNeverRead();
    void namesAreUtf8FromUtf16_data();
    void namesAreUtf8FromUtf16();
    void commandLineIsReadInUtf16();
    void pathsAreShownWithBackslashes_data();
    void pathsAreShownWithBackslashes();

    void recycledFileComesBack();
    void restoreReplacesNothing();
    void restoreChecksTheRecord();
    void restoreMakesMissingFolders();
    void foldersAreNotRecycled();
    void binCanBeUsedFromTheTestVolume();
    void binOnlyWhereWindowsKeepsOne_data();
    void binOnlyWhereWindowsKeepsOne();
    void binMadeHereIsPrivate();
    void removedFolderIsMadeAgain_data();
    void removedFolderIsMadeAgain();
    void inPlaceIsSeenThroughRealFolders();

    void markIsExclusive();
    void handOverReachesTheHolder();
    void nobodyListening();
    void holderOutOfReachIsSaid();

    void regularFileRoundTrip();
    void regularFileRefusesWhatIsNoFile();

    void programFilesLieBesideOrWithTheUser();
    void writableIsAskedOfTheFolder();

    void tickCountMoves();
    void heifSizeIsThePrimaryItems_data();
    void heifSizeIsThePrimaryItems();

private:
    // Held by pointer so that init() can replace it; the replaced object removes its folder with
    // all its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A full path below the test folder. It creates nothing, so it also serves for names that must
    // not exist.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
};

namespace {

// The platform layer takes names as bytes, not as QString, so each path made by Qt passes through
// here first.
QByteArray Bytes(const QString& path)
{
    return FileSystem::EncodeName(path);
}

// A PNG of the size given.
bool WriteImage(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image.save(path, "PNG");
}

// The Windows attributes the tests give (winnt.h).
constexpr int RecallOnDataAccess = 0x00400000;

// The entries of a folder as its reader lists them: name -> kind.
QMap<QByteArray, FolderReader::Kind> Listing(const FolderHandle& folder, QList<EntryId>* ids = nullptr)
{
    // A map sorts by name, so the tests do not depend on the order in which the system lists. A
    // reader that fails simply ends the list early; tests about errors use FolderReader
    // themselves.
    QMap<QByteArray, FolderReader::Kind> found;
    FolderReader reader(folder);
    FolderReader::Entry entry;
    while (reader.Next(entry)) {
        // The name is copied, because the same entry is filled again by the next call of Next().
        found.insert(entry.name.toByteArray(), entry.kind);
        if (ids && entry.kind == FolderReader::Kind::Folder)
            ids->append(entry.id);
    }
    return found;
}

// The fields of a $I record: version, size, path.
bool ReadRecord(const QString& path, quint64& version, quint64& size, QString& original)
{
    // The fixed part is 28 bytes: version at 0, size at 8, eight bytes at 16 that are not looked
    // at, and the length of the path at 24. The path follows in UTF-16.
    const QByteArray bytes = ReadFile(path);
    if (bytes.size() < 28)
        return false;
    // The numbers are stored with the lowest byte first, so the loop starts at the highest: the
    // bytes 07 00 00 00 give 7. The cast to quint8 keeps bytes from 0x80 up from turning negative.
    const auto number = [&bytes](int at, int count) {
        quint64 value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | quint8(bytes[at + i]);
        return value;
    };
    version = number(0, 8);
    size = number(8, 8);
    // The length counts characters with the closing zero: a path of four characters is stored as
    // 5, and the record is 28 + 10 = 38 bytes long. Anything longer or shorter is rejected.
    const int chars = int(number(24, 4));
    if (bytes.size() != 28 + chars * 2)
        return false;
    // One less than the stored length, so that the closing zero does not become part of the path.
    original = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 28), chars - 1);
    return bytes.endsWith(QByteArray(2, '\0'));
}

// The system's error numbers the tests inject (winerror.h: ERROR_ACCESS_DENIED, ERROR_CRC).
constexpr int AccessDenied = 5;
// A read error that is not a refusal, so that the tests can tell which of the two numbers came
// back.
constexpr int DataError = 23;

// The path as Windows itself writes it, for comparing with a record. The file has to exist:
// canonicalFilePath() is empty for a missing one, so this is called before the file is moved away.
QString NativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).canonicalFilePath());
}

// ISO base media boxes, for HEIF headers made here.
QByteArray BoxOf(const char* type, const QByteArray& contents)
{
    // The size in front counts the header of 8 bytes too: contents of 4 bytes give 12, written as
    // 00 00 00 0C.
    QByteArray box;
    const quint32 size = quint32(8 + contents.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        box += char((size >> shift) & 0xFF);
    return box + QByteArray(type, 4) + contents;
}

// A number in the given count of bytes, highest first, as these boxes store it: 640 in four bytes
// is 00 00 02 80.
QByteArray Be(quint64 value, int count)
{
    QByteArray bytes;
    for (int i = count - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A box whose contents start with one byte of version and three bytes of flags.
QByteArray FullBox(const char* type, const QByteArray& contents, quint8 version = 0, quint32 flags = 0)
{
    return BoxOf(type, Be(version, 1) + Be(flags, 3) + contents);
}

} // namespace

// Qt Test calls this before each test function and each data row, so no test sees files of
// another.
void TestPlatformWin::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPlatformWin::foldersAreOpenedByHandle()
{
    QVERIFY(QDir().mkpath(Path("a/b")));
    QVERIFY(WriteFile(Path("a/b/f.txt"), "x"));
    FolderHandle a = FolderHandle::Open(Bytes(Path("a")));
    QVERIFY(a.IsOpen());
    // Compared without regard to case, since Windows may report a drive letter or a folder in
    // another case than it was asked for.
    QCOMPARE(QString::fromUtf8(a.RealPath()).toLower(), QFileInfo(Path("a")).canonicalFilePath().toLower());
    EntryId id;
    bool isFolder = false;
    // The id obtained here is the one OpenChild() wants: look first, then open only what was seen.
    QVERIFY(a.EntryInfo("b", id, isFolder));
    QVERIFY(isFolder);
    FolderHandle b = a.OpenChild("b", id);
    QVERIFY(b.IsOpen());
    QCOMPARE(b.Id(), id);
    // A second handle to the same folder has the same id, and so has the parent reached from
    // below, whether an id is demanded of it or not.
    QCOMPARE(b.Reopen().Id(), id);
    QCOMPARE(b.OpenParent(a.Id()).Id(), a.Id());
    QCOMPARE(b.Parent().Id(), a.Id());
    // No number for the volume is accepted from the child only if its parent has none either.
    QVERIFY(b.MountId() != 0 || a.MountId() == 0);
    QCOMPARE(b.MountId(), a.MountId());
    const FolderHandle top = b.MountTop();
    QVERIFY(top.IsOpen());
    // The first two characters are the drive, such as "C:". The top of the volume must lie on the
    // drive of the test folder.
    QCOMPARE(QString::fromUtf8(top.RealPath()).left(2).toUpper(), QFileInfo(Path("a")).canonicalFilePath().left(2).toUpper());
    QCOMPARE(b.EntrySize("f.txt"), qint64(1));
    QVERIFY(!b.IsEmpty());

    QByteArray name;
    // Splits a full path into an open folder and the last name, the form in which the other
    // methods want a file.
    const FolderHandle containing = FolderHandle::OpenContaining(Bytes(Path("a/b/f.txt")), name);
    QCOMPARE(name, QByteArray("f.txt"));
    QCOMPARE(containing.Id(), id);
    // The top of a drive lies in no folder, so the handle stays closed. The name, which still held
    // "f.txt", must be emptied and not left over.
    QVERIFY(!FolderHandle::OpenContaining("C:/", name).IsOpen());
    QVERIFY(name.isEmpty());
}

void TestPlatformWin::childIsOpenedOnlyWhenExpected()
{
    QVERIFY(QDir().mkpath(Path("a/x")));
    QVERIFY(QDir().mkpath(Path("a/y")));
    const FolderHandle a = FolderHandle::Open(Bytes(Path("a")));
    EntryId x, y;
    bool isFolder = false;
    QVERIFY(a.EntryInfo("x", x, isFolder));
    QVERIFY(a.EntryInfo("y", y, isFolder));
    // The checks below prove something only if the two folders really have different ids.
    QVERIFY(x != y);
    QVERIFY(!a.OpenChild("x", y).IsOpen()); // another folder than the one listed
    // The parent of "a" is the test folder, so asking for it with the id of "x" has to fail as
    // well.
    QVERIFY(!a.OpenParent(x).IsOpen());
    QVERIFY(!a.OpenChild("missing", x).IsOpen());
    // Even with a known id, ".." and a name with a separator are refused, because they could lead
    // out of the folder.
    QVERIFY(!a.OpenChild("..", x).IsOpen());
    QVERIFY(!a.OpenChild("x\\..", x).IsOpen()); // one name, never a path
}

void TestPlatformWin::listingComesInBatches()
{
    // Far more than one batch of the system's listing holds.
    QVERIFY(QDir().mkpath(Path("many/sub")));
    const FolderHandle many = FolderHandle::Open(Bytes(Path("many")));
    // The names to be found; comparing sets shows both a lost entry and a surplus one, such as "."
    // or "..".
    QSet<QByteArray> made{"sub"};
    // The names have 34 to 37 characters, so in UTF-16 all 1500 take about 100 KB, and the listing
    // has to go on across several batches.
    for (int i = 0; i < 1500; ++i) {
        const QByteArray name = "file-with-a-rather-long-name-" + QByteArray::number(i) + ".tmp";
        QVERIFY(WriteFile(Path("many/" + QString::fromUtf8(name))));
        made.insert(name);
    }
    QList<EntryId> ids;
    const auto found = Listing(many, &ids);
    QCOMPARE(found.size(), made.size());
    QCOMPARE(QSet<QByteArray>(found.keyBegin(), found.keyEnd()), made);
    QCOMPARE(found.value("sub"), FolderReader::Kind::Folder);
    QCOMPARE(found.value("file-with-a-rather-long-name-7.tmp"), FolderReader::Kind::File);
    // "sub" is the one folder among them; a count above 1 would mean that "." or ".." had slipped
    // in.
    QCOMPARE(ids.size(), 1);
    QVERIFY(many.OpenChild("sub", ids.first()).IsOpen()); // the listing's id is the folder's
}

void TestPlatformWin::namesComeBackUnchanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Japanese") << QStringLiteral("写真 の フォルダ.jpg");
    // One character that takes two units in UTF-16 and four bytes in UTF-8, so a conversion unit
    // by unit would break it.
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x93\xB7 camera.png");
    // Close to the 255 characters that NTFS allows for one name.
    QTest::newRow("long") << QString(240, QLatin1Char('n'));
}

void TestPlatformWin::namesComeBackUnchanged()
{
    QFETCH(QString, name);
    QVERIFY(WriteFile(Path(name), "bytes"));
    const FolderHandle folder = FolderHandle::Open(Bytes(m_dir->path()));
    const auto found = Listing(folder);
    // The list holds this one name, byte for byte, and it is then used as listed to ask for the
    // size and to delete the file.
    QCOMPARE(found.keys(), QList<QByteArray>{name.toUtf8()});
    QCOMPARE(folder.EntrySize(name.toUtf8()), qint64(5));
    // DeleteFile() answers 0 for success and an error number otherwise, the opposite sense of the
    // calls that answer bool.
    QCOMPARE(folder.DeleteFile(name.toUtf8()), 0);
    QVERIFY(!QFileInfo::exists(Path(name)));
}

void TestPlatformWin::removalKeepsToFiles()
{
    QVERIFY(QDir().mkpath(Path("d/full")));
    QVERIFY(QDir().mkpath(Path("d/empty")));
    QVERIFY(WriteFile(Path("d/full/f"), "x"));
    QVERIFY(WriteFile(Path("d/gone.tmp"), "x"));
    const FolderHandle d = FolderHandle::Open(Bytes(Path("d")));
    // Removing a file and removing a folder are separate calls. Even an empty folder is refused
    // here, so a name that changed its kind in the meantime is not lost.
    QVERIFY(d.DeleteFile("empty") != 0); // never a folder
    QVERIFY(QFileInfo(Path("d/empty")).isDir());
    QCOMPARE(d.DeleteFile("gone.tmp"), 0);
    QVERIFY(!QFileInfo::exists(Path("d/gone.tmp")));
    // The second removal of the same name must report an error, not success.
    QVERIFY(d.DeleteFile("gone.tmp") != 0);
    // A folder goes only when it is empty; its contents are never taken along.
    QVERIFY(!d.RemoveFolder("full"));
    QVERIFY(QFileInfo::exists(Path("d/full/f")));
    QVERIFY(d.RemoveFolder("empty"));
    QVERIFY(!QFileInfo::exists(Path("d/empty")));
    // A file still open elsewhere (shared for deletion) goes from its folder at once.
    QVERIFY(WriteFile(Path("d/open.tmp"), "x"));
    bool nameStayed = false;
    {
        // The file stays open until the end of this block, so the removal takes place while
        // another handle still holds it.
        const WindowsFiles::HeldOpen open(Path("d/open.tmp"));
        QVERIFY(open.isOpen());
        QCOMPARE(d.DeleteFile("open.tmp"), 0);
        // Noted while the handle is still open: after the block the name is gone in either case
        // and nothing could be told apart.
        nameStayed = Entries(Path("d")).contains(QStringLiteral("open.tmp"));
    }
    QVERIFY(!QFileInfo::exists(Path("d/open.tmp")));
    // The skip needs both the lasting name and Wine. On Windows the same finding goes on to the
    // check below and fails there.
    if (nameStayed && WindowsFiles::RunningUnderWine())
        QSKIP("Wine does not implement FILE_DISPOSITION_POSIX_SEMANTICS: a removed file's name stays until its last handle closes");
    QVERIFY(!nameStayed);
}

void TestPlatformWin::renameNeverReplaces()
{
    QVERIFY(QDir().mkpath(Path("r/into")));
    QVERIFY(WriteFile(Path("r/one"), "1"));
    QVERIFY(WriteFile(Path("r/two"), "2"));
    const FolderHandle r = FolderHandle::Open(Bytes(Path("r")));
    // The target exists, so an error must come back, and both files must keep their contents:
    // neither replaced nor moved.
    QVERIFY(r.RenameNoReplace("one", "two") != 0);
    QCOMPARE(ReadFile(Path("r/one")), QByteArray("1"));
    QCOMPARE(ReadFile(Path("r/two")), QByteArray("2"));
    QCOMPARE(r.RenameNoReplace("one", "three"), 0);
    QCOMPARE(ReadFile(Path("r/three")), QByteArray("1"));
    EntryId id;
    bool isFolder = false;
    QVERIFY(r.EntryInfo("into", id, isFolder));
    // The target folder of a move is given as an open handle, so the folder itself is meant and
    // not whatever its path leads to by then.
    const FolderHandle into = r.OpenChild("into", id);
    QCOMPARE(r.MoveNoReplace("three", into, "moved"), 0);
    QCOMPARE(ReadFile(Path("r/into/moved")), QByteArray("1"));
    // "moved" now exists in the target, so this move fails and "two" stays where it was.
    QVERIFY(r.MoveNoReplace("two", into, "moved") != 0);
    QCOMPARE(ReadFile(Path("r/two")), QByteArray("2"));
}

void TestPlatformWin::linksAreNeverEntered()
{
    QVERIFY(QDir().mkpath(Path("l/target")));
    QVERIFY(WriteFile(Path("l/target/inside.tmp"), "x"));
    // MakeFolderLink() answers 0 or the system's error. Making links can need a right that the
    // account lacks, which says nothing about the code under test.
    if (const unsigned long error = WindowsFiles::MakeFolderLink(Path("l/link"), Path("l/target")))
        QSKIP(qPrintable(QStringLiteral("CreateSymbolicLinkW for a folder failed (error %1): no link to test with").arg(error)));
    const FolderHandle l = FolderHandle::Open(Bytes(Path("l")));
    const auto found = Listing(l);
    if (!found.contains("link") && !QFileInfo::exists(Path("l/link")) && WindowsFiles::RunningUnderWine())
        QSKIP("Wine's CreateSymbolicLinkW answers success for a folder link but makes none: no link to test with");
    // The listing names a link as such, which lets a walk leave it alone without opening it first.
    QCOMPARE(found.value("link"), FolderReader::Kind::FolderLink);
    QCOMPARE(found.value("target"), FolderReader::Kind::Folder);
    EntryId id, targetId;
    // Starts as true, so that the false checked below must have been written by the call.
    bool isFolder = true;
    QVERIFY(l.EntryInfo("link", id, isFolder));
    QVERIFY(!isFolder);
    QVERIFY(l.EntryInfo("target", targetId, isFolder));
    // Neither the id of the target nor the link's own id opens it, so knowing an id is no way
    // through a link.
    QVERIFY(!l.OpenChild("link", targetId).IsOpen());
    QVERIFY(!l.OpenChild("link", id).IsOpen());
    QVERIFY(l.IsFolder("link")); // what it leads to, for a chosen folder's own name
    // RemoveFolder() refuses the link, while DeleteFile() takes it away. Code that cleans up a
    // folder has to treat a link like a file.
    QVERIFY(!l.RemoveFolder("link"));
    QCOMPARE(l.DeleteFile("link"), 0); // the link goes, as the link
    QVERIFY(QFileInfo::exists(Path("l/target/inside.tmp")));
}

void TestPlatformWin::failuresSayWhy()
{
    QVERIFY(QDir().mkpath(Path("f/sub")));
    QVERIFY(WriteFile(Path("f/file"), "x"));
    const FolderHandle f = FolderHandle::Open(Bytes(Path("f")));
    EntryId sub, file;
    bool isFolder = false;
    QVERIFY(f.EntryInfo("sub", sub, isFolder));
    QVERIFY(f.EntryInfo("file", file, isFolder));
    // Gone, or no folder: nothing to open, which is no error.
    int error = -1;
    // The error starts at -1, so the 0 must have been set by the call. A folder that has gone in
    // the meantime is thus told apart from one that cannot be opened.
    QVERIFY(!f.OpenChild("missing", sub, &error).IsOpen());
    QCOMPARE(error, 0);
    error = -1;
    QVERIFY(!f.OpenChild("file", file, &error).IsOpen());
    QCOMPARE(error, 0);
    error = -1;
    QVERIFY(f.OpenChild("sub", sub, &error).IsOpen());
    QCOMPARE(error, 0);
    QCOMPARE(f.Mode(), 0u); // no mode bits here: a folder made again inherits its security
    {
        // The injection lasts until the end of its block. The same call succeeded just before, so
        // the failure is the injected one.
        const FileSystemFaults::Injection refused(FileSystemFaults::Call::OpenFolder, 1, AccessDenied);
        QVERIFY(!f.OpenChild("sub", sub, &error).IsOpen());
        QCOMPARE(error, AccessDenied);
    }
    {
        const FileSystemFaults::Injection failing(FileSystemFaults::Call::List, 1, DataError);
        FolderReader reader(f);
        FolderReader::Entry entry;
        // An end of the list and a failure both make Next() answer false. Error() has to be asked
        // afterwards to tell them apart.
        QVERIFY(!reader.Next(entry));
        QCOMPARE(reader.Error(), DataError);
    }
    {
        // Trouble with a single entry does not end the listing: "sub" comes as Unreadable with its
        // own error, "file" comes as usual, and the reader as a whole reports none.
        const FileSystemFaults::Injection failing(FileSystemFaults::Call::Status, 1, AccessDenied);
        FolderReader reader(f);
        FolderReader::Entry entry;
        QMap<QByteArray, FolderReader::Kind> kinds;
        int unreadableError = 0;
        while (reader.Next(entry)) {
            kinds.insert(entry.name.toByteArray(), entry.kind);
            if (entry.kind == FolderReader::Kind::Unreadable)
                unreadableError = entry.error;
        }
        QCOMPARE(reader.Error(), 0);
        QCOMPARE(kinds.value("sub"), FolderReader::Kind::Unreadable);
        QCOMPARE(kinds.value("file"), FolderReader::Kind::File);
        QCOMPARE(unreadableError, AccessDenied);
    }
    // A reader on a handle that was never opened reports an error, so that it is not taken for an
    // empty folder.
    const FolderReader closed{FolderHandle()};
    QVERIFY(!closed.IsOpen());
    QVERIFY(closed.Error() != 0);
}

void TestPlatformWin::listingFallsBackToPlainerKinds_data()
{
    // The kinds of listing are asked richest first (128-bit ids, 64-bit ids, none with ids,
    // the plainest); each row has one more of them refused, as some file systems refuse
    // them (Wine itself refuses the first).
    QTest::addColumn<int>("refused");
    QTest::newRow("as the system answers") << 0;
    QTest::newRow("first kind refused") << 1;
    QTest::newRow("second kind refused") << 2;
    QTest::newRow("third kind refused") << 3;
}

void TestPlatformWin::listingFallsBackToPlainerKinds()
{
    QFETCH(int, refused);
    QVERIFY(QDir().mkpath(Path("k/sub")));
    QVERIFY(WriteFile(Path("k/file.txt"), "x"));
    QVERIFY(WriteFile(Path(QStringLiteral("k/写真.jpg")), "y"));
    const FolderHandle k = FolderHandle::Open(Bytes(Path("k")));
    // The id is asked for apart from the listing, to compare it with the one the listing brings.
    EntryId sub;
    bool isFolder = false;
    QVERIFY(k.EntryInfo("sub", sub, isFolder));
    // An optional keeps the injection alive beyond the if, and the first row goes without one.
    std::optional<FileSystemFaults::Injection> refusal;
    if (refused > 0)
        refusal.emplace(FileSystemFaults::Call::ListKind, 1, refused);
    QList<EntryId> ids;
    const auto found = Listing(k, &ids);
    // The number and kinds of entries must be the same for each kind of listing, names in Japanese
    // included.
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.value("sub"), FolderReader::Kind::Folder);
    QCOMPARE(found.value("file.txt"), FolderReader::Kind::File);
    QCOMPARE(found.value(QStringLiteral("写真.jpg").toUtf8()), FolderReader::Kind::File);
    // Whatever the kind, a folder's id is the folder's own: it is entered.
    QCOMPARE(ids.size(), 1);
    // Some kinds of listing bring shorter ids or none. The reader must still deliver the id that
    // EntryInfo() gives, or OpenChild() would refuse the folder.
    QCOMPARE(ids.first(), sub);
    QVERIFY(k.OpenChild("sub", ids.first()).IsOpen());
    // Done() shows that the refusal was really met. Without it a row could pass although the
    // fallback was never used.
    if (refusal)
        QVERIFY(refusal->Done());
}

void TestPlatformWin::readOnlyFilesAreRemoved_data()
{
    // Windows 10 1809 and later ignore the attribute when asked; before, and wherever the
    // newer removal fails for any reason, the classic one is made with the attribute cleared.
    QTest::addColumn<int>("newerRemovalFails");
    QTest::newRow("as the system removes") << 0;
    // Two different errors, because the fallback must not depend on one particular number.
    QTest::newRow("newer removal refused") << 87;
    QTest::newRow("newer removal fails otherwise") << AccessDenied;
}

void TestPlatformWin::readOnlyFilesAreRemoved()
{
    QFETCH(int, newerRemovalFails);
    QVERIFY(QDir().mkpath(Path("ro")));
    QVERIFY(WriteFile(Path("ro/locked.txt"), "x"));
    QVERIFY(WriteFile(Path("ro/plain.txt"), "y"));
    // Set only after the content has been written, as a read-only file can no longer be opened for
    // writing.
    QVERIFY(WindowsFiles::SetReadOnly(Path("ro/locked.txt"), true));
    const FolderHandle ro = FolderHandle::Open(Bytes(Path("ro")));
    std::optional<FileSystemFaults::Injection> fails;
    // A zero means that nothing is injected, and the system removes the file by whichever way it
    // supports.
    if (newerRemovalFails)
        fails.emplace(FileSystemFaults::Call::Dispose, 1, newerRemovalFails);
    QCOMPARE(ro.DeleteFile("locked.txt"), 0);
    QVERIFY(!QFileInfo::exists(Path("ro/locked.txt")));
    if (fails)
        QVERIFY(fails->Done());
    // A file without the attribute, removed from the same folder afterwards, shows that the
    // special case leaves the usual one working.
    QCOMPARE(ro.DeleteFile("plain.txt"), 0);
    QVERIFY(!QFileInfo::exists(Path("ro/plain.txt")));
    // The run in permanent mode: a read-only file goes as any other, and its folder after it.
    QVERIFY(QDir().mkpath(Path("run/inner")));
    QVERIFY(WriteFile(Path("run/inner/old.doc"), "z"));
    QVERIFY(WindowsFiles::SetReadOnly(Path("run/inner/old.doc"), true));
    RecordingObserver observer;
    RunOptions options;
    options.keepListText = QStringLiteral("jpg");
    // Without the trash the run deletes for good, which is the way that meets the read-only
    // attribute.
    options.useTrash = false;
    CleanupRun run(options, observer);
    const QStringList keep{QStringLiteral("jpg")};
    const RunCounters counters = run.ProcessFolder(Bytes(Path("run")), &keep);
    // Only files are counted: one deleted, although its folder goes as well once it has become
    // empty.
    QCOMPARE(counters.deleted, 1);
    QCOMPARE(counters.failed, 0);
    QVERIFY2(!QFileInfo::exists(Path("run/inner")), qPrintable(observer.lines.join(QLatin1Char('\n'))));
}

void TestPlatformWin::systemEntriesStay()
{
    // Windows' own files (hidden and system at once) and folders stay, unseen by the user:
    // a folder holding only them is not empty. Hidden alone or system alone is no such mark.
    QVERIFY(QDir().mkpath(Path("pics/only")));
    QVERIFY(QDir().mkpath(Path("pics/System Volume Information")));
    QVERIFY(WriteFile(Path("pics/System Volume Information/tracking.log"), "t"));
    QVERIFY(WriteFile(Path("pics/desktop.ini"), "[.ShellClassInfo]"));
    QVERIFY(WriteFile(Path("pics/only/Thumbs.db"), "thumbs"));
    QVERIFY(WriteFile(Path("pics/hidden.tmp"), "h"));
    QVERIFY(WriteFile(Path("pics/system.tmp"), "s"));
    QVERIFY(WriteFile(Path("pics/photo.jpg"), "p"));
    // The marks are set last, after the files inside and beside have been written.
    for (const char* marked : {"pics/desktop.ini", "pics/only/Thumbs.db", "pics/System Volume Information"})
        QVERIFY(WindowsFiles::SetHiddenSystem(Path(marked)));
    QVERIFY(WindowsFiles::SetHidden(Path("pics/hidden.tmp")));
    QVERIFY(WindowsFiles::SetSystem(Path("pics/system.tmp")));

    // Both attributes together make an entry System, be it a file or a folder. With one of them
    // alone it is an ordinary File.
    const auto found = Listing(FolderHandle::Open(Bytes(Path("pics"))));
    QCOMPARE(found.value("desktop.ini"), FolderReader::Kind::System);
    QCOMPARE(found.value("System Volume Information"), FolderReader::Kind::System);
    QCOMPARE(found.value("hidden.tmp"), FolderReader::Kind::File);
    QCOMPARE(found.value("system.tmp"), FolderReader::Kind::File);

    RecordingObserver observer;
    RunOptions options;
    options.keepListText = QStringLiteral("jpg");
    options.useTrash = false;
    CleanupRun run(options, observer);
    // The preview comes first and changes nothing, so its numbers can be compared with what the
    // run then does.
    const std::optional<FolderPreview> preview = run.Preview(Bytes(Path("pics")));
    QVERIFY(preview);
    QCOMPARE(preview->goes, 2);         // hidden.tmp, system.tmp
    QCOMPARE(preview->systemEntries, 3); // desktop.ini, the folder, Thumbs.db
    // With the two that go this makes six entries. tracking.log is in none of the numbers, because
    // its folder is not entered.
    QCOMPARE(preview->stays, 4);        // those and photo.jpg
    QCOMPARE(preview->folders, 0);      // "only" holds Windows' own file
    // Windows' own files stay out of the count by extension, which would otherwise list types the
    // user never sees.
    QVERIFY(!preview->staysByExtension.contains(QStringLiteral("ini")));

    const QStringList keep{QStringLiteral("jpg")};
    const RunCounters counters = run.ProcessFolder(Bytes(Path("pics")), &keep);
    QCOMPARE(counters.deleted, 2);
    QCOMPARE(counters.failed, 0);
    // Preview and run must count the same files, or the user would agree to something else than
    // what happens.
    QCOMPARE(counters.files, preview->files);
    QVERIFY(QFileInfo::exists(Path("pics/desktop.ini")));
    QVERIFY(QFileInfo::exists(Path("pics/only/Thumbs.db")));
    QVERIFY(QFileInfo::exists(Path("pics/System Volume Information/tracking.log"))); // never entered
    QVERIFY(!QFileInfo::exists(Path("pics/hidden.tmp")));
}

void TestPlatformWin::cloudFilesAreNeverRead()
{
    // An online-only file (OneDrive's) must not be downloaded: its image size is not read,
    // so a small image stays, and the preview counts it. Wine keeps no cloud attributes:
    // the listing is told the attribute instead.
    QVERIFY(QDir().mkpath(Path("cloud")));
    // Both images are far below the limit of 100 by 100, so only the attribute can make a
    // difference between them.
    QVERIFY(WriteImage(Path("cloud/tiny.png"), 8, 8));
    QVERIFY(WriteImage(Path("cloud/also-tiny.png"), 8, 8));
    RunOptions options;
    options.keepListText = QStringLiteral("png");
    options.useTrash = false;
    options.deleteSmallImages = true;
    options.minWidth = 100;
    options.minHeight = 100;
    RecordingObserver observer;
    CleanupRun run(options, observer);
    {
        // The attribute is given to one entry of the listing. Which of the two comes first is up
        // to the system, so the test looks at counts and not at names.
        const FileSystemFaults::Injection online(FileSystemFaults::Call::EntryAttributes, 1, RecallOnDataAccess);
        const std::optional<FolderPreview> preview = run.Preview(Bytes(Path("cloud")));
        QVERIFY(preview);
        QCOMPARE(preview->placeholders, 1);
        QCOMPARE(preview->smallImages, 1); // the other one, read as usual
        QCOMPARE(preview->stays, 1);
    }
    {
        // The injection is made again for the run, since the first one ended with its block.
        const FileSystemFaults::Injection online(FileSystemFaults::Call::EntryAttributes, 1, RecallOnDataAccess);
        const QStringList keep{QStringLiteral("png")};
        const RunCounters counters = run.ProcessFolder(Bytes(Path("cloud")), &keep);
        QCOMPARE(counters.deleted, 1);
    }
    QCOMPARE(Entries(Path("cloud")).size(), 1); // the one not read stays
    // Without the mark it is read, and goes.
    const std::optional<FolderPreview> again = run.Preview(Bytes(Path("cloud")));
    QVERIFY(again);
    // The image that was spared has no attribute of its own. Read normally now, it counts as
    // small.
    QCOMPARE(again->placeholders, 0);
    QCOMPARE(again->smallImages, 1);
}

void TestPlatformWin::namesAreUtf8FromUtf16_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onDisk"); // Wine cannot put a lone surrogate in a Unix name
    QTest::newRow("Japanese") << QStringLiteral("写真フォルダ") << true;
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x93\xB7 photos") << true;
    // Half of a surrogate pair is no valid Unicode, yet NTFS accepts it in a name. Under Wine only
    // the conversion is checked.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << !WindowsFiles::RunningUnderWine();
}

void TestPlatformWin::namesAreUtf8FromUtf16()
{
    // Never the ANSI code page: UTF-8 whatever the system's code page, and every UTF-16
    // name (a lone surrogate too) comes back as it was.
    QFETCH(QString, name);
    const QByteArray bytes = FileSystem::EncodeName(name);
    // toUtf8() puts a replacement in place of a lone surrogate, so it cannot serve as the expected
    // value there. The way back, checked next, holds for each row.
    if (!name.contains(QChar(0xD800)))
        QCOMPARE(bytes, name.toUtf8());
    QCOMPARE(FileSystem::DecodeName(bytes), name);
    QFETCH(bool, onDisk);
    // The conversion needs no disk; what follows needs a folder that really has the name.
    if (!onDisk)
        return;
    QVERIFY(QDir().mkpath(Path(name)));
    QVERIFY(WriteFile(Path(name + QStringLiteral("/f.txt")), "x"));
    const FolderHandle folder = FolderHandle::Open(Bytes(Path(name)));
    QVERIFY(folder.IsOpen());
    QCOMPARE(folder.EntrySize("f.txt"), qint64(1));
    // The system's listing must give the same bytes as EncodeName(), or a name taken from a path
    // would not match the listed one.
    QCOMPARE(Listing(FolderHandle::Open(Bytes(m_dir->path()))).keys(), QList<QByteArray>{bytes});
    // A drop names it by a file: URL.
    QCOMPARE(FileSystem::DroppedPath(QUrl::fromLocalFile(Path(name))), Bytes(Path(name)));
}

void TestPlatformWin::commandLineIsReadInUtf16()
{
    // The tool is given a Japanese folder on its command line: the name arrives whole
    // whatever the ANSI code page (the C runtime's argv has it only where that page is
    // UTF-8), and is shown with backslashes.
    const QString folder = Path(QStringLiteral("写真の整理"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WriteFile(folder + QStringLiteral("/a.tmp"), "x"));
    QProcess cli;
    // The path of the tool comes in as a macro of the build. With --dry-run it deletes nothing,
    // and --no-log keeps it from writing a log; the answer comes as JSON.
    cli.start(QStringLiteral(MRGT_CLI_BINARY), {QStringLiteral("--dry-run"), QStringLiteral("--json"), QStringLiteral("--no-log"),
                                                  QStringLiteral("-k"), QStringLiteral("jpg"), QDir::toNativeSeparators(folder)});
    QVERIFY(cli.waitForFinished(60000));
    // Both outputs are read after the process has ended. The error output is used only as the
    // message of a failed check.
    const QByteArray output = cli.readAllStandardOutput();
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    const QJsonObject report = QJsonDocument::fromJson(output).object();
    // Each step answers an empty value when its part is missing, so a report of another shape
    // fails at the comparison and does not crash.
    const QJsonObject shown = report.value(QStringLiteral("preview")).toObject().value(QStringLiteral("folders")).toArray().first().toObject();
    QCOMPARE(shown.value(QStringLiteral("path")).toString(), QDir::toNativeSeparators(folder));
    // Only jpg is kept, so a.tmp is the one file that would go.
    QCOMPARE(shown.value(QStringLiteral("goes")).toInt(), 1);
}

void TestPlatformWin::pathsAreShownWithBackslashes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("slashes") << QByteArray("C:/Users/me/写真") << QStringLiteral("C:\\Users\\me\\写真");
    // Both separators can appear in one path; the result has a single kind.
    QTest::newRow("mixed") << QByteArray("C:\\work/a\\b.txt") << QStringLiteral("C:\\work\\a\\b.txt");
    QTest::newRow("share") << QByteArray("//server/share/x") << QStringLiteral("\\\\server\\share\\x");
    // The bytes E2 80 AE are U+202E, which would reverse the text after it on the screen. It is
    // shown as an escape, whose own backslash stays as it is.
    QTest::newRow("escaped among them") << QByteArray("C:/a\xE2\x80\xAE/b") << QStringLiteral("C:\\a\\u{202E}\\b");
}

void TestPlatformWin::pathsAreShownWithBackslashes()
{
    // A backslash is the separator, never part of a name: shown once, as Explorer shows it.
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ShowName(bytes), shown);
    // The top of a drive already ends in a backslash, so none is added; the folder in the next
    // check gets one.
    QCOMPARE(ShowChild(QStringLiteral("D:\\"), "x.txt"), QStringLiteral("D:\\x.txt"));
    QCOMPARE(ShowChild(QStringLiteral("D:\\photos"), "x.txt"), QStringLiteral("D:\\photos\\x.txt"));
    // The walk's log lines name each file that way.
    QVERIFY(QDir().mkpath(Path("shown/sub")));
    QVERIFY(WriteFile(Path("shown/sub/gone.tmp"), "x"));
    // The observer collects the lines of the run, so the text a user would read can be compared
    // whole.
    RecordingObserver observer;
    RunOptions options;
    options.keepListText = QStringLiteral("jpg");
    options.useTrash = false;
    CleanupRun run(options, observer);
    const QStringList keep{QStringLiteral("jpg")};
    run.ProcessFolder(Bytes(Path("shown")), &keep);
    QVERIFY2(observer.lines.contains(QStringLiteral("Deleted: ") + QDir::toNativeSeparators(Path("shown/sub/gone.tmp"))),
             qPrintable(observer.lines.join(QLatin1Char('\n'))));
}

void TestPlatformWin::recycledFileComesBack()
{
    QVERIFY(QDir().mkpath(Path("t")));
    QVERIFY(WriteFile(Path("t/photo.jpg"), "picture"));
    // Taken before the move, while the file is still there to be resolved.
    const QString original = NativePath(Path("t/photo.jpg"));
    const FolderHandle t = FolderHandle::Open(Bytes(Path("t")));
    Trash trash;
    TrashedEntry placed;
    QString failure;
    // On success "placed" describes the entry in the bin and is what Restore() wants later; on
    // failure the last argument holds the reason.
    QVERIFY2(trash.MoveToTrash(t, "photo.jpg", Bytes(Path("t/photo.jpg")), &placed, &failure), qPrintable(failure));
    QVERIFY(!QFileInfo::exists(Path("t/photo.jpg")));

    // The pair Explorer lists: $R<id>.jpg holds the file, $I<id>.jpg its record.
    const QString bin = QString::fromUtf8(placed.trashFolder);
    // Each user has a folder of their own in the bin, named after the account's SID, which begins
    // with S-1-.
    QVERIFY2(bin.contains(QLatin1String("/$Recycle.Bin/S-1-"), Qt::CaseInsensitive), qPrintable(bin));
    QVERIFY(placed.name.startsWith("$R") && placed.name.endsWith(".jpg"));
    // Two characters for $R, six for the id and four for ".jpg" make 12. The extension is kept so
    // that Explorer shows the right icon.
    QCOMPARE(placed.name.size(), 2 + 6 + 4);
    QCOMPARE(ReadFile(bin + '/' + QString::fromUtf8(placed.name)), QByteArray("picture"));
    quint64 version = 0, size = 0;
    QString recorded;
    // The record has the same id and extension as the file; only the letter after the $ differs.
    const QString record = bin + QStringLiteral("/$I") + QString::fromUtf8(placed.name.mid(2));
    QVERIFY(ReadRecord(record, version, size, recorded));
    QCOMPARE(version, quint64(2));
    // "picture" has 7 bytes.
    QCOMPARE(size, quint64(7));
    QCOMPARE(recorded.toLower(), original.toLower());
    FolderHandle top = t.MountTop();
    // A bin in use is known by its id, whatever name is given. With an empty id the name has to
    // decide, and then the last argument must be true.
    QVERIFY(trash.IsTrashFolder(FolderHandle::Open(placed.trashFolder).Id(), "S-1-x", false));
    QVERIFY(trash.IsTrashFolder(EntryId{}, "$RECYCLE.BIN", true));
    QVERIFY(!trash.IsTrashFolder(EntryId{}, "$RECYCLE.BIN", false));

    QString reason;
    QCOMPARE(trash.Restore(placed, reason), RestoreResult::Restored);
    QCOMPARE(ReadFile(Path("t/photo.jpg")), QByteArray("picture"));
    // The record goes with the file; left behind, it would stand for an entry that no longer
    // exists.
    QVERIFY(!QFileInfo::exists(record));
    // The same entry a second time is no longer in the bin, and that is a result of its own, not a
    // general failure.
    QCOMPARE(trash.Restore(placed, reason), RestoreResult::NotInTrash);
}

void TestPlatformWin::restoreReplacesNothing()
{
    QVERIFY(WriteFile(Path("old.txt"), "old"));
    Trash trash;
    TrashedEntry placed;
    const FolderHandle folder = FolderHandle::Open(Bytes(m_dir->path()));
    QString failure;
    QVERIFY2(trash.MoveToTrash(folder, "old.txt", Bytes(Path("old.txt")), &placed, &failure), qPrintable(failure));
    // A new file takes the old name while the first one lies in the bin.
    QVERIFY(WriteFile(Path("old.txt"), "new"));
    QString reason;
    QCOMPARE(trash.Restore(placed, reason), RestoreResult::PlaceTaken);
    QCOMPARE(ReadFile(Path("old.txt")), QByteArray("new"));
    QVERIFY(QFile::remove(Path("old.txt")));
    // A refused restore leaves the entry in the bin, so it works as soon as the place is free.
    QCOMPARE(trash.Restore(placed, reason), RestoreResult::Restored);
    QCOMPARE(ReadFile(Path("old.txt")), QByteArray("old"));
}

void TestPlatformWin::restoreChecksTheRecord()
{
    QVERIFY(WriteFile(Path("kept.txt"), "k"));
    Trash trash;
    TrashedEntry placed;
    QString failure;
    QVERIFY2(trash.MoveToTrash(FolderHandle::Open(Bytes(m_dir->path())), "kept.txt", Bytes(Path("kept.txt")), &placed,
                               &failure),
             qPrintable(failure));
    // A copy that claims another origin than the record in the bin. The record counts, so nothing
    // is moved to the claimed place.
    TrashedEntry elsewhere = placed;
    elsewhere.original = Bytes(Path("elsewhere.txt"));
    QString reason;
    QCOMPARE(trash.Restore(elsewhere, reason), RestoreResult::OtherRecord);
    QVERIFY(!QFileInfo::exists(Path("elsewhere.txt")));
    // With the right origin the same entry comes back, so the refusal before did no damage.
    QCOMPARE(trash.Restore(placed, reason), RestoreResult::Restored);
}

void TestPlatformWin::restoreMakesMissingFolders()
{
    QVERIFY(QDir().mkpath(Path("deep/er")));
    QVERIFY(WriteFile(Path("deep/er/f.bak"), "f"));
    Trash trash;
    TrashedEntry placed;
    QVERIFY(trash.MoveToTrash(FolderHandle::Open(Bytes(Path("deep/er"))), "f.bak", Bytes(Path("deep/er/f.bak")), &placed));
    // Both levels are gone, "deep" and "er", so the restore has to make more than the last folder.
    QVERIFY(QDir(Path("deep")).removeRecursively());
    QString reason;
    QCOMPARE(trash.Restore(placed, reason), RestoreResult::Restored);
    QCOMPARE(ReadFile(Path("deep/er/f.bak")), QByteArray("f"));
}

void TestPlatformWin::foldersAreNotRecycled()
{
    QVERIFY(QDir().mkpath(Path("folder")));
    Trash trash;
    QString failure;
    // The place for the result may be null when the caller does not need it, but the reason is
    // still filled in.
    QVERIFY(!trash.MoveToTrash(FolderHandle::Open(Bytes(m_dir->path())), "folder", Bytes(Path("folder")), nullptr, &failure));
    QVERIFY(!failure.isEmpty());
    QVERIFY(QFileInfo(Path("folder")).isDir());
    // A missing file fails as well. Result and reason are both left out here.
    QVERIFY(!trash.MoveToTrash(FolderHandle::Open(Bytes(m_dir->path())), "missing", Bytes(Path("missing"))));
}

void TestPlatformWin::binCanBeUsedFromTheTestVolume()
{
    QString reason;
    // CanTrashFrom() is asked before anything has been moved, so the answer cannot rest on a bin
    // this object already knows.
    Trash fresh;
    QVERIFY2(fresh.CanTrashFrom(FolderHandle::Open(Bytes(m_dir->path())), reason), qPrintable(reason));
    // A bin in use answers the same.
    QVERIFY(WriteFile(Path("used.txt"), "u"));
    QVERIFY(fresh.MoveToTrash(FolderHandle::Open(Bytes(m_dir->path())), "used.txt", Bytes(Path("used.txt"))));
    QVERIFY2(fresh.CanTrashFrom(FolderHandle::Open(Bytes(m_dir->path())), reason), qPrintable(reason));
}

void TestPlatformWin::binOnlyWhereWindowsKeepsOne_data()
{
    // The values a volume reports are columns of their own, so no such drive has to be present.
    QTest::addColumn<uint>("driveType");
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("hasBin");
    // Three things are needed together: a fixed drive, NTFS or ReFS, and no network. Each later
    // row breaks at least one of them.
    QTest::newRow("local NTFS disk") << uint(FileSystem::DriveFixed) << "NTFS" << false << true;
    QTest::newRow("Dev Drive (ReFS)") << uint(FileSystem::DriveFixed) << "ReFS" << false << true;
    QTest::newRow("camera card") << uint(FileSystem::DriveRemovable) << "exFAT" << false << false;
    // The file system alone is not enough: NTFS on a removable drive has no bin.
    QTest::newRow("USB stick formatted NTFS") << uint(FileSystem::DriveRemovable) << "NTFS" << false << false;
    QTest::newRow("fixed disk formatted FAT32") << uint(FileSystem::DriveFixed) << "FAT32" << false << false;
    QTest::newRow("mapped network drive") << uint(FileSystem::DriveRemote) << "NTFS" << true << false;
    // The drive type can say fixed for a share, so the separate flag must be enough to refuse it.
    QTest::newRow("share seen as fixed") << uint(FileSystem::DriveFixed) << "NTFS" << true << false;
    QTest::newRow("optical disc") << uint(FileSystem::DriveCdRom) << "UDF" << false << false;
    QTest::newRow("RAM disk") << uint(FileSystem::DriveRamDisk) << "NTFS" << false << false;
    QTest::newRow("unknown") << uint(FileSystem::DriveUnknown) << "" << false << false;
}

void TestPlatformWin::binOnlyWhereWindowsKeepsOne()
{
    // Where Explorer deletes for good, there is no bin to make: the files would vanish
    // from sight and never free their room.
    QFETCH(uint, driveType);
    QFETCH(QString, fileSystem);
    QFETCH(bool, remote);
    QFETCH(bool, hasBin);
    // An empty text means that nothing stands in the way of a bin.
    const QString problem = FileSystem::RecycleBinProblem(driveType, fileSystem, remote);
    QCOMPARE(problem.isEmpty(), hasBin);
}

void TestPlatformWin::binMadeHereIsPrivate()
{
    // A bin this program makes has the access list Windows gives one (the user, SYSTEM and
    // the administrators; nothing passed on from the volume's top) and its desktop.ini.
    QVERIFY(WriteFile(Path("private.txt"), "p"));
    Trash trash;
    TrashedEntry placed;
    QVERIFY(trash.MoveToTrash(FolderHandle::Open(Bytes(m_dir->path())), "private.txt", Bytes(Path("private.txt")), &placed));
    const QString bin = QString::fromUtf8(placed.trashFolder);
    const QString ini = bin + QStringLiteral("/desktop.ini");
    if (!QFileInfo::exists(ini))
        QSKIP("this bin was made before, by another program or an earlier version: its access list is not ours");
    // Hidden is 2 and system is 4, together 6; other attributes may be set besides.
    QCOMPARE(WindowsFiles::Attributes(ini) & 0x6u, 0x6u); // hidden and system
    // FF FE is the byte order mark of UTF-16 with the low byte first. The next check skips these
    // two bytes before reading the text.
    QVERIFY(ReadFile(ini).startsWith("\xFF\xFE")); // UTF-16, as Windows writes it
    QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t*>(ReadFile(ini).constData() + 2))
                .contains(QStringLiteral("{645FF040-5081-101B-9F08-00AA002F954E}")));
    // The list comes as text in Windows' own notation: D: opens the access list, P protects it,
    // and each entry stands in brackets with its account at the end.
    const QString access = WindowsFiles::AccessList(bin);
    if (!access.startsWith(QStringLiteral("D:P")) && WindowsFiles::RunningUnderWine())
        QSKIP("Wine does not keep the access list a folder is made with (NtCreateFile's security descriptor)");
    QVERIFY2(access.startsWith(QStringLiteral("D:P")), qPrintable(access)); // protected: nothing inherited
    // SY is SYSTEM and BA the administrators; the user appears by SID.
    for (const QString& who : {QStringLiteral("SY"), QStringLiteral("BA"), WindowsFiles::UserSid()})
        QVERIFY2(access.contains(QStringLiteral(";;;") + who + QLatin1Char(')')), qPrintable(access));
    // Exactly three entries that allow something, so no further account has access. WD, everyone,
    // and BU, the ordinary users, are checked by name on top.
    QCOMPARE(access.count(QStringLiteral("(A;")), 3);
    QVERIFY(!access.contains(QStringLiteral(";;;WD)")) && !access.contains(QStringLiteral(";;;BU)")));
}

void TestPlatformWin::removedFolderIsMadeAgain_data()
{
    QTest::addColumn<QString>("existing"); // what is made first: "", "folder", "file"
    QTest::addColumn<QString>("path");     // the folder to make again, below the test folder
    QTest::addColumn<RestoreResult>("result");
    QTest::addColumn<bool>("made");

    QTest::newRow("missing") << "" << "gone" << RestoreResult::Restored << true;
    // The parents on the way are made too, as in restoring a file.
    QTest::newRow("missing with its parents") << "" << "a/b/gone" << RestoreResult::Restored << true;
    // A folder that exists already is a success, but "made" is false, so a caller can tell whether
    // the folder was its own work.
    QTest::newRow("already there") << "folder" << "gone" << RestoreResult::Restored << false;
    QTest::newRow("a file in its place") << "file" << "gone" << RestoreResult::PlaceTaken << false;
    // Here the obstacle is not the last name but a file in the place of a parent.
    QTest::newRow("a file on the way") << "file" << "gone/below" << RestoreResult::PlaceTaken << false;
}

void TestPlatformWin::removedFolderIsMadeAgain()
{
    QFETCH(QString, existing);
    QFETCH(QString, path);
    QFETCH(RestoreResult, result);
    QFETCH(bool, made);
    if (existing == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(Path("gone/kept")));
    if (existing == QLatin1String("file"))
        QVERIFY(WriteFile(Path("gone"), "file"));
    // The real path of the test folder, so that no link or short name on the way to it affects the
    // result.
    const QString full = QFileInfo(m_dir->path()).canonicalFilePath() + '/' + path;
    Trash trash;
    // Starts as the opposite of the expected value, so the call has to set it in each row.
    bool wasMade = !made;
    QString reason;
    QCOMPARE(trash.RestoreFolder(Bytes(full), 0755, wasMade, reason), result);
    QCOMPARE(wasMade, made);
    // A reason is given exactly when the folder could not be put back.
    QCOMPARE(reason.isEmpty(), result == RestoreResult::Restored);
    if (result == RestoreResult::Restored)
        QVERIFY(QFileInfo(full).isDir());
    if (existing == QLatin1String("folder"))
        QVERIFY(QFileInfo(Path("gone/kept")).isDir()); // left as it is
    if (existing == QLatin1String("file"))
        QCOMPARE(ReadFile(Path("gone")), QByteArray("file"));
}

void TestPlatformWin::inPlaceIsSeenThroughRealFolders()
{
    QVERIFY(QDir().mkpath(Path("p/q")));
    QVERIFY(WriteFile(Path("p/q/back.txt"), "b"));
    const QString base = QFileInfo(m_dir->path()).canonicalFilePath();
    Trash trash;
    QVERIFY(trash.IsInPlace(Bytes(base + "/p/q/back.txt")));
    QVERIFY(trash.IsInPlace(Bytes(base + "/p/q")));
    QVERIFY(!trash.IsInPlace(Bytes(base + "/p/q/missing.txt")));
    // back.txt is a file, so nothing can lie below it; the answer is a plain no.
    QVERIFY(!trash.IsInPlace(Bytes(base + "/p/q/back.txt/below")));
    // The same file is there, but a relative path would depend on the current folder and is
    // therefore refused.
    QVERIFY(!trash.IsInPlace("p/q/back.txt")); // no full path
    // Never through a link (where the system makes one: Wine's answers success, makes none).
    if (WindowsFiles::MakeFolderLink(Path("link"), Path("p/q")) == 0 && QFileInfo::exists(Path("link/back.txt")))
        QVERIFY(!trash.IsInPlace(Bytes(base + "/link/back.txt")));
}

void TestPlatformWin::markIsExclusive()
{
    // Two objects with the same name exclude each other even within one process, which lets the
    // test do without a second program.
    SingleInstance first(QStringLiteral("MRGT-test"));
    SingleInstance second(QStringLiteral("MRGT-test"));
    SingleInstance other(QStringLiteral("MRGT-other"));
    QVERIFY(first.Acquire());
    QVERIFY(!second.Acquire());
    QVERIFY(other.Acquire());
    // Releasing gives the mark free at once, while the first object still exists.
    first.Release();
    QVERIFY(second.Acquire());
}

void TestPlatformWin::handOverReachesTheHolder()
{
    SingleInstance holder(QStringLiteral("MRGT-test"));
    QVERIFY(holder.Acquire());
    QList<QList<QByteArray>> received;
    // The listener's answer, captured by reference so that the second call below can get a refusal
    // from the same listener.
    bool take = true;
    QVERIFY(holder.Listen([&](const QList<QByteArray>& arguments) {
        received.append(arguments);
        return take;
    }));
    // Does what a second start of the program would do, and returns its result.
    const auto handOver = [](const QList<QByteArray>& arguments) {
        std::atomic<bool> done{false};
        SingleInstance::HandOverResult result = SingleInstance::HandOverResult::Failed;
        // HandOver() waits for an answer, and the listener runs in this thread. Called from here
        // it would block the very thread that has to reply, so it gets one of its own.
        std::thread caller([&] {
            result = SingleInstance(QStringLiteral("MRGT-test")).HandOver(arguments, 5000);
            done = true;
        });
        // Waiting this way handles events meanwhile, which lets the listener work. The result can
        // be ignored, because join() waits for the end of the call in any case.
        static_cast<void>(QTest::qWaitFor([&] { return done.load(); }, 15000));
        // Only after join() may "result" be read here, since the other thread writes it.
        caller.join();
        return result;
    };
    const QByteArray absolute = Bytes(Path("a folder"));
    const QByteArray japanese = Bytes(Path("写真"));
    // 200 KB do not fit into one small message, so the transfer has to put several parts together.
    const QByteArray large(200 * 1024, 'x');
    QCOMPARE(handOver({absolute, japanese, "relative", QByteArray(), large}), SingleInstance::HandOverResult::Taken);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0][0], absolute);
    QCOMPARE(received[0][1], japanese);
    // A relative name is made absolute on its way, because the holder may have another current
    // folder than the caller.
    QCOMPARE(received[0][2], QDir::current().absoluteFilePath(QStringLiteral("relative")).toUtf8());
    // An empty argument stays empty; made absolute, it would name the current folder.
    QCOMPARE(received[0][3], QByteArray());
    QCOMPARE(received[0][4], QDir::current().absoluteFilePath(QString::fromUtf8(large)).toUtf8());
    take = false;
    // The arguments arrive, as the count of 2 shows, but the listener declines, and the caller is
    // told to try again and not that they were taken.
    QCOMPARE(handOver({absolute}), SingleInstance::HandOverResult::TryAgain);
    QCOMPARE(received.size(), 2);
}

void TestPlatformWin::nobodyListening()
{
    SingleInstance holder(QStringLiteral("MRGT-test"));
    QVERIFY(holder.Acquire());
    SingleInstance later(QStringLiteral("MRGT-test"));
    // The mark is held but nobody listens yet, as during the start of the first program. That
    // passes, so the answer is to try again.
    QCOMPARE(later.HandOver({"x"}, 2000), SingleInstance::HandOverResult::TryAgain);
    QVERIFY(holder.Listen([](const QList<QByteArray>&) { return true; }));
    holder.StopListening();
    // After listening has stopped, the answer is the same as before it began.
    QCOMPARE(later.HandOver({"x"}, 2000), SingleInstance::HandOverResult::TryAgain);
}

void TestPlatformWin::holderOutOfReachIsSaid()
{
    // A window run as administrator: its pipe is there, but this process may not open it.
    // That is said at once (the start shows a box), not tried again for seconds.
    const WindowsFiles::ClosedPipe closed(QStringLiteral("MRGT-elevated-") + WindowsFiles::UserSid());
    QVERIFY(closed.isOpen());
    // The time is measured because the result alone would not show whether the call gave up at
    // once or used up its 5000 milliseconds.
    QElapsedTimer clock;
    clock.start();
    const SingleInstance::HandOverResult result = SingleInstance(QStringLiteral("MRGT-elevated")).HandOver({"x"}, 5000);
    if (result != SingleInstance::HandOverResult::Refused && WindowsFiles::RunningUnderWine())
        QSKIP("Wine does not check the access list of a named pipe");
    QCOMPARE(result, SingleInstance::HandOverResult::Refused);
    QVERIFY(clock.elapsed() < 4000);
}

void TestPlatformWin::regularFileRoundTrip()
{
    const QString path = Path("settings.ini");
    QString reason;
    {
        // The block closes the file before its content is read back by other means.
        RegularFile file;
        QVERIFY2(file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::ReadWrite, reason), qPrintable(reason));
        // A missing file can be opened too: Open() succeeds, Exists() says no, and Create() then
        // writes it.
        QVERIFY(!file.Exists());
        QVERIFY2(file.Create("[a]\r\nb=1\r\n", reason), qPrintable(reason));
    }
    QCOMPARE(ReadFile(path), QByteArray("[a]\r\nb=1\r\n"));
    {
        RegularFile file;
        QVERIFY(file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::ReadWrite, reason));
        QVERIFY(file.Exists());
        // Three characters and a line end of two bytes, twice: 10 bytes.
        QCOMPARE(file.Size(), qint64(10));
        QByteArray bytes;
        QVERIFY(file.ReadAll(bytes, reason));
        QCOMPARE(bytes, QByteArray("[a]\r\nb=1\r\n"));
        // Replaces the whole content through the open object; reading it back afterwards shows
        // that nothing of the old text is left.
        QVERIFY2(file.Replace("[a]\r\nb=2\r\n", reason), qPrintable(reason));
        QVERIFY(!file.Create("again", reason)); // the name is taken now
    }
    QCOMPARE(ReadFile(path), QByteArray("[a]\r\nb=2\r\n"));
    QCOMPARE(Entries(m_dir->path()), QStringList{QStringLiteral("settings.ini")}); // no temporary file left
    {
        RegularFile file;
        QVERIFY(file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::Append, reason));
        QVERIFY(file.Append("c=3\r\n", reason));
        QByteArray part;
        // "[a]" and its line end take the bytes 0 to 4, so three bytes from 5 on are "b=2".
        // Reading works in Append mode as well.
        QVERIFY(file.ReadAt(5, 3, part, reason));
        QCOMPARE(part, QByteArray("b=2"));
    }
    QCOMPARE(ReadFile(path), QByteArray("[a]\r\nb=2\r\nc=3\r\n"));
    QFile read;
    QVERIFY(OpenRegularFile(path, read));
    QCOMPARE(read.readAll(), QByteArray("[a]\r\nb=2\r\nc=3\r\n"));
}

void TestPlatformWin::regularFileRefusesWhatIsNoFile()
{
    QString reason;
    RegularFile file;
    QVERIFY(QDir().mkpath(Path("folder.ini")));
    // The kind is checked by Open() itself, also when links may be followed and nothing is to be
    // written.
    QVERIFY(!file.Open(Path("folder.ini"), RegularFile::Links::Follow, RegularFile::Mode::Read, reason));
    QCOMPARE(reason, QStringLiteral("not a regular file"));
    QFile read;
    QVERIFY(!OpenRegularFile(Path("folder.ini"), read));
    // A pipe and the device NUL can be opened like files, but reading them could wait for ever or
    // give nothing.
    QVERIFY(!OpenRegularFile(QStringLiteral("//./pipe/anything"), read));
    QVERIFY(!OpenRegularFile(QStringLiteral("NUL"), read));

    QVERIFY(WriteFile(Path("locked.ini"), "x"));
    QVERIFY(WindowsFiles::SetReadOnly(Path("locked.ini"), true));
    // The mode decides: the same read-only file is refused for writing and opens for reading just
    // below.
    QVERIFY(!file.Open(Path("locked.ini"), RegularFile::Links::Follow, RegularFile::Mode::ReadWrite, reason));
    QCOMPARE(reason, QStringLiteral("read-only file"));
    // The same object is used again, so a failed Open() must not leave it in a state that blocks
    // the next.
    QVERIFY(file.Open(Path("locked.ini"), RegularFile::Links::Follow, RegularFile::Mode::Read, reason));
    // Cleared again so that the temporary folder can be removed with this file in it.
    QVERIFY(WindowsFiles::SetReadOnly(Path("locked.ini"), false));
}

void TestPlatformWin::programFilesLieBesideOrWithTheUser()
{
    const QString appData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    const QString localAppData = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    // The expected paths are built from these two variables; were they empty, the comparisons
    // below would mean nothing.
    QVERIFY(!appData.isEmpty() && !localAppData.isEmpty());
    const ProgramFiles installed = FindProgramFiles(QStringLiteral("C:/Program Files/Marrowgate/MRGT.exe"), {false, {"ja-JP"}});
    QVERIFY(installed.installed);
    // An installed program keeps its settings in the roaming folder and its logs in the local one,
    // so logs do not travel with the user's profile.
    QCOMPARE(installed.settingsFolder.toLower(), (appData + QStringLiteral("/Marrowgate/")).toLower());
    QCOMPARE(installed.logFolder.toLower(), (localAppData + QStringLiteral("/Marrowgate/")).toLower());
    const ProgramFiles portable = FindProgramFiles(QStringLiteral("D:/Tools/MRGT/MRGT.exe"), {true, {"ja-JP"}});
    QVERIFY(!portable.installed);
    // A portable program keeps both beside itself. The folders end in a slash, so a file name can
    // be put directly behind.
    QCOMPARE(portable.settingsFolder, QStringLiteral("D:/Tools/MRGT/"));
    QCOMPARE(portable.logFolder, QStringLiteral("D:/Tools/MRGT/"));
}

void TestPlatformWin::writableIsAskedOfTheFolder()
{
    QVERIFY(UserFolders::Writable(m_dir->path()));
    // A slash at the end must not change the answer.
    QVERIFY(UserFolders::Writable(m_dir->path() + '/'));
    QCOMPARE(Entries(m_dir->path()), QStringList()); // the probe is gone
    QVERIFY(!UserFolders::Writable(Path("missing")));
    QVERIFY(WriteFile(Path("file"), "x"));
    // Asking about a file is answered with no, and so is a missing folder: it is not made just to
    // try it.
    QVERIFY(!UserFolders::Writable(Path("file")));
    // Make() creates the parents on the way too.
    UserFolders::Make(Path("made/deeper"));
    QVERIFY(QFileInfo(Path("made/deeper")).isDir());
}

void TestPlatformWin::tickCountMoves()
{
    const quint64 first = GetTickCount64();
    QTest::qWait(50);
    const quint64 second = GetTickCount64();
    // Less than the 50 waited for, because this clock moves in steps of roughly 10 to 16
    // milliseconds and a step can be missed at either end.
    QVERIFY(second >= first + 30);
    // While this object lives, the clock gives its value, which lets other tests set the time by
    // hand.
    TickCountOverride fixed([] { return quint64(42); });
    QCOMPARE(GetTickCount64(), quint64(42));
}

void TestPlatformWin::heifSizeIsThePrimaryItems_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size");

    // The first box of the file, naming its brands. It is 24 bytes long: 8 of header and 16 of
    // contents.
    const QByteArray ftyp = BoxOf("ftyp", "heic" + Be(0, 4) + "mif1heic");
    // Says that the items are pictures: four bytes of zero, the type "pict", twelve reserved bytes
    // and an empty name.
    const QByteArray hdlr = FullBox("hdlr", Be(0, 4) + "pict" + QByteArray(12, '\0') + QByteArray(1, '\0'));
    // Properties are numbered from 1 by their place here: 640 by 480 is 1, the colour is 2, and
    // 4032 by 3024 is 3. The associations refer to these numbers, with the top bit of each byte
    // marking a property as essential, so 0x83 means property 3.
    const QByteArray ipco = BoxOf("ipco", FullBox("ispe", Be(640, 4) + Be(480, 4)) + BoxOf("colr", "nclx" + QByteArray(7, '\0'))
                                          + FullBox("ispe", Be(4032, 4) + Be(3024, 4)));
    // Item 1 (a thumbnail) has properties 1 and 2; item 2, the primary one, property 3.
    const QByteArray ipma = FullBox("ipma", Be(2, 4) + Be(1, 2) + Be(2, 1) + Be(0x01, 1) + Be(0x82, 1) + Be(2, 2) + Be(1, 1) + Be(0x83, 1));
    // Puts the boxes together with the number of the primary item, the only thing that differs
    // between the first rows.
    const auto meta = [&](quint64 primary, const QByteArray& properties) {
        return FullBox("meta", hdlr + FullBox("pitm", Be(primary, 2)) + BoxOf("iprp", properties));
    };
    // Item 2 leads to property 3, the last size in the list; taking the first size found would
    // give that of the thumbnail.
    QTest::newRow("primary item") << ftyp + meta(2, ipco + ipma) + BoxOf("mdat", "....") << QSize(4032, 3024);
    QTest::newRow("thumbnail as primary") << ftyp + meta(1, ipco + ipma) << QSize(640, 480);
    // No item 3 is listed, so no size belongs to it. The answer is an invalid QSize and not the
    // size of another item.
    QTest::newRow("no association") << ftyp + meta(3, ipco + ipma) << QSize();
    QTest::newRow("no ipma") << ftyp + meta(2, ipco) << QSize();
    // The ftyp box ends at 24, so a cut at 60 falls inside hdlr, the first box in meta. The reader
    // must stop there without a size.
    QTest::newRow("cut short") << (ftyp + meta(2, ipco + ipma)).left(60) << QSize();
    QTest::newRow("no meta") << ftyp + BoxOf("mdat", "....") << QSize();
}

void TestPlatformWin::heifSizeIsThePrimaryItems()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    // The buffer reads from the local byte array, which therefore has to outlive the reader.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    HeaderReader reader(buffer);
    QCOMPARE(HeifSize(reader), size);
}

// No widgets are used, so a QCoreApplication is enough; it still provides the event handling that
// handing over needs.
QTEST_GUILESS_MAIN(TestPlatformWin)
#include "tst_platformwin.moc"
