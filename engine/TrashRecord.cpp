/*
 * Writes and reads the text record of a trash run. A run calls Create, then appends a line for
 * each thing it moved or removed, then Finish; an undo calls OpenToSpend, which takes the lock
 * before it reads, and appends a "done" line for each item it has dealt with. All appended lines
 * pass through Append, which decides when to sync. Parse turns the bytes back into what is left to
 * undo, and the numbers it gives the items by their order in the file are the ones Spend must be
 * given.
 */
#include "engine/TrashRecord.h"

#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <set>

namespace {

// The line break belongs to the heading: Parse compares all of it, so a file cut within its first
// line is refused, while an empty file reads as an empty record.
const QByteArray Heading("MRGT trash run\n");
const QByteArray FolderMark("folder");
const QByteArray StartedMark("started");
const QByteArray ChosenMark("chosen");
const QByteArray DoneMark("done");
const QByteArray EndMark("end");
const QString NamePrefix = QStringLiteral("run-");
const QString NameSuffix = QStringLiteral(".txt");
// Each field has a fixed width, 19 characters in all, so StartedOf can cut the time out of a name
// by this length.
const QString NameTime = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// How long an undo waits for a record another program holds (a listing looks at it for a
// moment; a run or an undo holds it to its end).
constexpr int LockAttempts = 10;
constexpr unsigned long LockPauseMs = 100;

QByteArray Encoded(const QByteArray& path)
{
    // Blanks, line breaks and percent signs are encoded, which is what lets Parse split at '\n'
    // and ' ' before it decodes: "/a b" is written as "/a%20b". Slashes stay readable.
    return path.toPercentEncoding("/");
}

QByteArray Line(const TrashedEntry& entry)
{
    return Encoded(entry.trashFolder) + ' ' + entry.name.toPercentEncoding() + ' ' + Encoded(entry.original) + '\n';
}

QByteArray FolderLine(const RemovedFolder& folder)
{
    // Mode 0755 is written as "755" and Windows attributes 0x10 as "a10". The 'a' is no octal
    // digit, so ReadFolderMode can tell the two by the first character. The mask keeps the octal
    // form within the range that ReadFolderMode accepts.
    const QByteArray mode = folder.attributes ? 'a' + QByteArray::number(folder.mode, 16)
                                              : QByteArray::number(folder.mode & 07777, 8);
    return FolderMark + ' ' + mode + ' ' + Encoded(folder.path) + '\n';
}

// An absolute path as the platforms give them: "/a", "C:/a" (or "C:\a"), "//server/share",
// "\\?\C:\a".
bool IsAbsolute(const QByteArray& path)
{
    if (path.startsWith('/') || path.startsWith("\\\\"))
        return true;
    // The separator after the colon is required: "C:a" would depend on the current folder of that
    // drive.
    return path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))
        && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

bool ReadFolderMode(const QByteArray& text, RemovedFolder& folder)
{
    bool read = false;
    if (text.startsWith('a')) {
        folder.attributes = true;
        folder.mode = text.mid(1).toUInt(&read, 16);
        return read;
    }
    folder.mode = text.toUInt(&read, 8);
    return read && folder.mode <= 07777;
}

} // namespace

TrashRecord::TrashRecord(QString path, std::unique_ptr<RegularFile> file, int items)
    : m_path(std::move(path))
    , m_file(std::move(file))
    , m_items(items)
{
    m_sinceSync.start();
}

TrashRecord::~TrashRecord()
{
    QString reason;
    if (m_file && m_unsynced > 0)
        m_file->Sync(reason); // as far as it goes: every line is the system's already
}

QString TrashRecord::FileName(qint64 started, qint64 process)
{
    // In UTC, so that the name does not depend on the time zone, and StartedOf gets the same
    // moment back wherever it runs.
    return NamePrefix + QDateTime::fromMSecsSinceEpoch(started, Qt::UTC).toString(NameTime) + QLatin1Char('-')
        + QString::number(process) + NameSuffix;
}

qint64 TrashRecord::StartedOf(const QString& fileName)
{
    if (!fileName.startsWith(NamePrefix) || !fileName.endsWith(NameSuffix))
        return 0;
    QDateTime time = QDateTime::fromString(fileName.mid(NamePrefix.size(), NameTime.size()), NameTime);
    if (!time.isValid())
        return 0;
    // fromString takes the digits for local time; this keeps them as they are and only declares
    // them UTC.
    time.setTimeSpec(Qt::UTC);
    return time.toMSecsSinceEpoch();
}

std::unique_ptr<TrashRecord> TrashRecord::Create(const QString& folder, qint64 started, const QList<QByteArray>& chosen,
                                                 QString& reason)
{
    const QFileInfo place(QDir::cleanPath(folder));
    if (place.isSymLink()) {
        reason = QStringLiteral("symbolic link"); // never written through
        return nullptr;
    }
    if (!place.isDir()) {
        if (place.exists()) {
            reason = QStringLiteral("not a folder");
            return nullptr;
        }
        // Only the last level is made, so the parent must exist. When mkdir fails, a fresh look
        // accepts a folder that another program has made in the meantime.
        if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && !QFileInfo(folder).isDir()) {
            reason = QStringLiteral("the folder cannot be made");
            return nullptr;
        }
    }
    // The file gets its heading, start and chosen folders as it is created; folders chosen later
    // are appended by AddChosen.
    QByteArray bytes = Heading + StartedMark + ' ' + QByteArray::number(started) + '\n';
    for (const QByteArray& path : chosen)
        bytes += ChosenMark + ' ' + Encoded(path) + '\n';
    // The name is the run's; a second run of this process in the same millisecond takes the next.
    const QString base = QDir(folder).filePath(FileName(started, QCoreApplication::applicationPid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The second attempt turns "run-20261215-053012-123-4567.txt" into
        // "run-20261215-053012-123-4567-1.txt". StartedOf still reads it, since it looks only at
        // the prefix, the time and the suffix.
        const QString path = attempt == 0 ? base : base.chopped(NameSuffix.size()) + QStringLiteral("-%1").arg(attempt) + NameSuffix;
        RegularFile made;
        if (!made.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::ReadWrite, reason))
            return nullptr;
        if (made.Exists())
            continue;
        if (!made.Create(bytes, reason))
            return nullptr;
        auto file = std::make_unique<RegularFile>();
        if (!file->Open(path, RegularFile::Links::Refuse, RegularFile::Mode::Append, reason))
            return nullptr;
        if (!file->Exists()) {
            reason = QStringLiteral("removed as soon as it was made");
            return nullptr;
        }
        // Held by nobody else: a listing looks at a new record for a moment at most.
        if (file->Lock(true, reason) != RegularFile::LockResult::Locked)
            return nullptr;
        return std::unique_ptr<TrashRecord>(new TrashRecord(path, std::move(file), 0));
    }
    reason = QStringLiteral("no free name");
    return nullptr;
}

std::unique_ptr<TrashRecord> TrashRecord::OpenToSpend(const QString& path, RecordContents& contents, bool& busy,
                                                      QString& reason)
{
    busy = false;
    contents = RecordContents();
    auto file = std::make_unique<RegularFile>();
    if (!file->Open(path, RegularFile::Links::Refuse, RegularFile::Mode::Append, reason))
        return nullptr;
    // No file is no failure: the caller gets a record with empty contents, and any attempt to
    // append to it ends in "not open".
    if (!file->Exists())
        return std::unique_ptr<TrashRecord>(new TrashRecord(path, nullptr, 0)); // nothing to spend
    // Ten attempts with nine pauses of 100 ms between them: a record that stays locked is given up
    // after about 0.9 seconds. A lock that fails for another reason ends the wait at once.
    for (int attempt = 1;; ++attempt) {
        const RegularFile::LockResult locked = file->Lock(false, reason);
        if (locked == RegularFile::LockResult::Locked)
            break;
        if (locked == RegularFile::LockResult::Failed)
            return nullptr;
        if (attempt == LockAttempts) {
            busy = true;
            reason = QStringLiteral("in use by another program");
            return nullptr;
        }
        QThread::msleep(LockPauseMs);
    }
    // Read now that it is ours: as its last writer left it.
    RegularFile reader;
    QByteArray bytes;
    if (!reader.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::Read, reason) || !reader.Exists()
        || !reader.ReadAll(bytes, reason)) {
        if (reason.isEmpty())
            reason = QStringLiteral("removed meanwhile");
        return nullptr;
    }
    if (!Parse(bytes, contents, reason))
        return nullptr;
    return std::unique_ptr<TrashRecord>(new TrashRecord(path, std::move(file), contents.items));
}

bool TrashRecord::Append(const QByteArray& line, QString& reason)
{
    if (!m_file) {
        reason = QStringLiteral("not open");
        return false;
    }
    if (!m_file->Append(line, reason, false))
        return false;
    ++m_unsynced;
    // Syncing at each line would slow a run down, so lines are gathered until 256 are waiting or
    // 100 ms have passed since the last sync began. The time is looked at only when a line is
    // appended; after the last one, Finish, Sync or the destructor takes care of the rest.
    if (m_unsynced < SyncItems && !m_sinceSync.hasExpired(SyncPeriodMs))
        return true;
    return Sync(reason);
}

bool TrashRecord::Sync(QString& reason)
{
    m_sinceSync.start();
    if (!m_file || m_unsynced == 0)
        return true;
    // On failure the count of waiting lines stays, so a later call tries again. The clock has
    // already been restarted, so below 256 lines that is not at the very next append.
    if (!m_file->Sync(reason))
        return false;
    m_unsynced = 0;
    return true;
}

bool TrashRecord::AddChosen(const QByteArray& folder, QString& reason)
{
    return Append(ChosenMark + ' ' + Encoded(folder) + '\n', reason);
}

bool TrashRecord::Add(const TrashedEntry& entry, QString& reason)
{
    if (!Append(Line(entry), reason))
        return false;
    ++m_items;
    return true;
}

bool TrashRecord::AddFolder(const RemovedFolder& folder, QString& reason)
{
    if (!Append(FolderLine(folder), reason))
        return false;
    ++m_items;
    return true;
}

bool TrashRecord::Spend(int item, QString& reason)
{
    // item is a number from entryItems or folderItems. The item's own line stays where it is:
    // taking it out would shift the numbers of those after it.
    return Append(DoneMark + ' ' + QByteArray::number(item) + '\n', reason);
}

bool TrashRecord::Finish(QString& reason)
{
    if (!Append(EndMark + ' ' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n', reason))
        return false;
    // Append may just have synced and set the count to 0, and Sync would then return without doing
    // anything; at least 1 makes sure that the end line is followed by a sync.
    m_unsynced = qMax(m_unsynced, 1);
    return Sync(reason);
}

bool TrashRecord::Read(const QString& path, RecordContents& contents, QString& reason)
{
    contents = RecordContents();
    RegularFile file;
    if (!file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::Read, reason))
        return false;
    // A missing file reads as an empty record and counts as success. As no lock is taken, a run
    // may be writing meanwhile; Parse leaves out a last line that is not complete yet.
    if (!file.Exists())
        return true;
    QByteArray bytes;
    if (!file.ReadAll(bytes, reason))
        return false;
    return Parse(bytes, contents, reason);
}

// Reads all lines first and filters afterwards, because a "done" line comes later than the item it
// names. An entry, a folder, another entry and then "done 2" give items 3, entries 1 and 3, and no
// folder. One bad line refuses the whole record.
bool TrashRecord::Parse(const QByteArray& bytes, RecordContents& contents, QString& reason)
{
    contents = RecordContents();
    if (bytes.isEmpty())
        return true;
    if (!bytes.startsWith(Heading)) {
        reason = QStringLiteral("not a record of a trash run");
        return false;
    }
    QList<TrashedEntry> entries;
    QList<int> entryItems;
    QList<RemovedFolder> folders;
    QList<int> folderItems;
    std::set<int> done;
    const auto refuse = [&](qsizetype index) {
        // Index 0 is the file's second line, as the heading was cut off before the split. The
        // contents are cleared so that no caller undoes half a record.
        reason = QStringLiteral("line %1 is not an entry").arg(index + 2);
        contents = RecordContents();
        return false;
    };
    // A line the end of a run cut short (no line break yet) names nothing.
    const QList<QByteArray> lines = bytes.mid(Heading.size()).split('\n');
    // The piece after the last line break is skipped: it is empty in a complete file and the cut
    // line in any other.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> parts = lines.at(i).split(' ');
        const QByteArray& mark = parts.at(0);
        if (parts.size() == 2 && (mark == StartedMark || mark == EndMark || mark == DoneMark)) {
            bool read = false;
            const qint64 number = parts.at(1).toLongLong(&read);
            if (!read || number < 0)
                return refuse(i);
            if (mark == StartedMark)
                contents.started = number;
            else if (mark == EndMark)
                contents.ended = number;
            else
                done.insert(int(number));
            continue;
        }
        if (parts.size() == 2 && mark == ChosenMark) {
            contents.chosen.append(QByteArray::fromPercentEncoding(parts.at(1)));
            continue;
        }
        if (parts.size() == 3 && mark == FolderMark) {
            RemovedFolder folder;
            folder.path = QByteArray::fromPercentEncoding(parts.at(2));
            if (!ReadFolderMode(parts.at(1), folder) || !IsAbsolute(folder.path))
                return refuse(i);
            folders.append(folder);
            // Folders and entries share one count, taken in file order and including those already
            // spent, so a number means the same item at every reading.
            folderItems.append(++contents.items);
            continue;
        }
        // A trash folder is an absolute path: no entry line starts as a mark does.
        if (parts.size() != 3 || mark.isEmpty() || parts.at(1).isEmpty() || parts.at(2).isEmpty()
            || mark == StartedMark || mark == EndMark || mark == DoneMark || mark == ChosenMark || mark == FolderMark)
            return refuse(i);
        const TrashedEntry entry{QByteArray::fromPercentEncoding(mark), QByteArray::fromPercentEncoding(parts.at(1)),
                                 QByteArray::fromPercentEncoding(parts.at(2))};
        // Noted before the spent ones are filtered out, so recorded still knows an entry that the
        // undo has put back.
        contents.recorded.insert(entry.trashFolder + '/' + entry.name);
        entries.append(entry);
        entryItems.append(++contents.items);
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!done.count(entryItems.at(i))) {
            contents.entries.append(entries.at(i));
            contents.entryItems.append(entryItems.at(i));
        }
    }
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (!done.count(folderItems.at(i))) {
            contents.folders.append(folders.at(i));
            contents.folderItems.append(folderItems.at(i));
        }
    }
    return true;
}

bool TrashRecord::Read(const QString& path, QList<TrashedEntry>& entries, QString& reason)
{
    QList<RemovedFolder> folders;
    return Read(path, entries, folders, reason);
}

bool TrashRecord::Read(const QString& path, QList<TrashedEntry>& entries, QList<RemovedFolder>& folders,
                       QString& reason)
{
    RecordContents contents;
    const bool read = Read(path, contents, reason);
    // Both lists are replaced even when reading failed; they are empty then.
    entries = contents.entries;
    folders = contents.folders;
    return read;
}

bool TrashRecord::Write(const QString& path, const QList<TrashedEntry>& entries, QString& reason)
{
    return Write(path, entries, {}, reason);
}

bool TrashRecord::Write(const QString& path, const QList<TrashedEntry>& entries, const QList<RemovedFolder>& folders,
                        QString& reason)
{
    // Without started, chosen and end lines, such a record reads with started and ended 0. The
    // folders come first and so take the lowest item numbers.
    QByteArray bytes = Heading;
    for (const RemovedFolder& folder : folders)
        bytes += FolderLine(folder);
    for (const TrashedEntry& entry : entries)
        bytes += Line(entry);
    RegularFile file;
    if (!file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::ReadWrite, reason))
        return false;
    return file.Exists() ? file.Replace(bytes, reason) : file.Create(bytes, reason);
}
