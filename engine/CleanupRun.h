#pragma once

// The cleanup engine, without a window. A CleanupRun takes its options once, when a run
// starts, walks each chosen folder and removes what is not kept; it tells a RunObserver
// what happens (each log line, each file examined, and at every pump point whether to go
// on) and returns its counters. It holds every folder by a handle (platform/FolderHandle):
// the chosen folder is opened once, each subfolder relative to its parent and checked to
// be the folder that was listed, and files are removed relative to their folder, so no
// step resolves a path again. It stays on the chosen folder's mount and device and never
// enters the folders the program needs; a folder it cannot open or read is logged with its
// reason and counted (RunCounters::skipped). Names are bytes; they become text only in log
// lines.
// Its operations live in files of their own:
//   engine/CleanupRun.cpp       RunFolder: banner, count, walk and totals of one folder
//   engine/FolderWalk.cpp       CountFiles / ProcessFolder / IsFolderEmpty: the walk by handle
//   engine/CompanionFolder.cpp  RemoveHtmlFile / MakeTempName
//   engine/Removal.cpp          RemoveFile (platform/Trash or permanent)
//   engine/RunRecord.cpp        the record of the trash run (engine/TrashRecord), for its
//                               undo (engine/TrashUndo)
//   engine/KeepList.cpp         ParseKeepList
//   engine/ImageSize.cpp        GetImageSize (the headers of PNG, JPEG, GIF,
//                               BMP, WebP, HEIF/AVIF)

#include "engine/ChosenFolder.h"
#include "platform/FolderHandle.h"
#include "platform/FolderReader.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class Trash;
class TrashRecord;
struct TrashedEntry;

// The options of a run, read from the window once when the run starts.
struct RunOptions {
    QString keepListText;           // as typed: logged as such and parsed for each folder
    bool deleteSmallImages = false; // kept images below the thresholds go too
    int minWidth = 0;               // thresholds in pixels; 0 when the text was no number
    int minHeight = 0;
    bool useTrash = true;           // else removals are permanent
    QList<QByteArray> protectedFolders; // never entered: the program's own folders
    // The folder of the records of trash runs (engine/TrashRecord): a trash run makes its
    // own there when it first moves a file or removes a folder, and writes each as it goes;
    // empty: no record is kept. A run that removes nothing, or removes for good, makes none.
    QString trashRecordFolder;
    // Each file that goes, or that a preview finds would go, is told to the observer
    // (FileListed): a list for the user, which costs a call a file.
    bool listFiles = false;
    // How many threads walk and remove at once (FolderPool::DefaultWorkers: one per core).
    // With more than one, the observer is called from all of them.
    int workers = 1;
};

// What a walk that removes nothing found in one chosen folder: what would go and what
// would stay, by the run's own decisions. The run decides every file again when it comes
// to it: this is a count, never a list of what to remove.
struct FolderPreview {
    struct Files {
        int count = 0;
        qint64 bytes = 0;
    };
    int files = 0;       // every file met: the progress bar's total
    int stays = 0;       // files that would stay
    int goes = 0;        // files that would go
    qint64 bytes = 0;    // and their size
    int smallImages = 0; // of them, kept images that would go for their size
    int folders = 0;     // folders that would be removed, the chosen one included
    bool chosenGoes = false; // the chosen folder itself would end up empty and be removed
    int systemEntries = 0; // of what stays: the system's own files and folders (Windows:
                           // hidden and system, as desktop.ini), never removed
    int placeholders = 0;  // cloud files online only: met without being read or downloaded
    QMap<QString, Files> byExtension; // what would go, by extension as shown ("" for none)
    QMap<QString, int> staysByExtension; // what would stay, the same way
    bool skipped = false; // nothing would be done: no keep list, or a folder the program needs
    QString noTrash;      // why no trash can take its files (trash mode only); empty: one can

    // Adds the counts of part (what one worker found) to these.
    void Add(const FolderPreview& part);
};

// The counters of one chosen folder. After a walk, targeted = deleted + failed.
struct RunCounters {
    int files = 0;    // files the walk met, kept or not
    int targeted = 0; // removals attempted
    int deleted = 0;  // removals that succeeded
    int failed = 0;   // removals that failed
    int skipped = 0;  // folders skipped for a reason (cannot be opened or read) and entries
                      // that could not be read: failures too, though no removal was tried
    bool chosenRemoved = false; // the chosen folder itself ended up empty and was removed

    // Adds the counts of part (what one worker did) to these.
    void Add(const RunCounters& part);
};

// What a run tells the one who started it. With one worker every call comes from the
// thread that called the run; with more, calls come from each of the workers, at the same
// time: the observer keeps its own state safe. The lines of one folder come in the order
// its files were met, and each from one thread; lines of different folders may
// interleave.
class RunObserver
{
public:
    virtual ~RunObserver() = default;

    // One activity-log line, exactly as it is to be shown and kept.
    virtual void AddLog(const QString& text) = 0;
    // The walk of a chosen folder of total files begins.
    virtual void ProgressStart(int total) = 0;
    // One more file has been examined, kept or not.
    virtual void ProgressStep() = 0;
    // The run may pause here (once per file): false stops it before the next file.
    virtual bool GoOn() = 0;
    // A companion folder could not be renamed; paths names it (and where it is now).
    virtual void CompanionRenameFailed(const QString& paths) = 0;
    // A file could not be removed (its failure line is logged too), with the system's reason.
    virtual void RemovalFailed(const QString& path, const QString& reason) = 0;
    // With RunOptions::listFiles: a file that went (a run) or would go (a preview), by its
    // path's bytes and as the log shows it.
    virtual void FileListed(const QByteArray& path, const QString& shown)
    {
        Q_UNUSED(path);
        Q_UNUSED(shown);
    }
};

class CleanupRun
{
public:
    CleanupRun(RunOptions options, RunObserver& observer);
    ~CleanupRun();

    CleanupRun(const CleanupRun&) = delete;
    CleanupRun& operator=(const CleanupRun&) = delete;

    const RunOptions& Options() const { return m_options; }

    // True once the observer has said not to go on; nothing more is removed after that.
    bool Stopped() const { return m_stopped; }

    // One chosen folder, opened when it was chosen: the banner, a fresh keep list, the
    // walk, the totals. total is its number of files as its preview found them (the
    // progress bar's range); the totals count what the walk itself met. A run told to stop
    // logs "Cancelled: " and the totals of what was done. Nothing, and nothing logged,
    // when the chosen path named no folder (a file, a missing path).
    std::optional<RunCounters> RunFolder(ChosenFolder& chosen, int total);
    // The same for a folder named by its path, opened now.
    std::optional<RunCounters> RunFolder(const QByteArray& folder, int total);

    // Walks the chosen folder as the run would, removing nothing, and counts what would go.
    // Nothing when the path named no folder.
    std::optional<FolderPreview> Preview(ChosenFolder& chosen);
    std::optional<FolderPreview> Preview(const QByteArray& folder);

    // True for a folder that is never the right one to empty: "/" and the user's home
    // folder itself (a folder inside it is fine), by whatever path they are named.
    static bool IsRefusedTarget(const QByteArray& folder);

    // Why no trash can take the files of the chosen folder's file system; empty when one
    // can (or in permanent mode). Nothing is made to find out.
    QString TrashProblem(const ChosenFolder& chosen) const;

    // The number of files in the tree below folder, as the walk would meet them.
    int CountFiles(const QByteArray& folder);

    // Walks folder with the keep list: removes what is not kept (and small images when
    // the option is on), logs each removal, removes the folders left empty.
    RunCounters ProcessFolder(const QByteArray& folder, const QStringList* keepList);

    // True when the folder holds no entry, or cannot be read.
    static bool IsFolderEmpty(const FolderHandle& folder);

    // Removes the file name of folder to the trash or for good, as the options say; path
    // is its full path (for the trash's record). True when it is gone; else *failure (when
    // given) says why.
    bool RemoveFile(const FolderHandle& folder, const QByteArray& name, const QByteArray& path,
                    QString* failure = nullptr);
    // The same for a file named by its path.
    bool RemoveFile(const QByteArray& path);

    // Removes the html file name of folder without its companion folder (stem + "_files")
    // going along: the folder is renamed away for the removal and back afterwards. path is
    // the file's full path.
    bool RemoveHtmlFile(const FolderHandle& folder, const QByteArray& name, const QByteArray& path,
                        QString* failure = nullptr);
    bool RemoveHtmlFile(const QByteArray& path);

    // The temporary name of a companion folder: its name + "_mrgt_tmp_" + the low 31 bits
    // of the millisecond tick count, the name shortened (never inside a UTF-8 character)
    // so that the whole fits a folder entry.
    static QByteArray MakeTempName(const QByteArray& base);

private:
    using Chosen = ChosenFolder;
    struct FolderOrigin;
    struct Place;
    class Walk;

    enum class Action { Keep, RemoveSmallImage, RemoveHtml, Remove };
    class KeepSet;

    // Decides whether the run may clean the chosen folder: never one of the program's own
    // folders nor anything inside one, never a trash folder nor anything inside one.
    void Protect(Chosen& chosen) const;
    int CountFiles(Chosen& chosen);
    Action Decide(const FolderHandle& folder, const FolderReader::Entry& entry, const KeepSet& keep) const;
    static bool IsOwnEntry(const Chosen& chosen);
    RunCounters ProcessFolder(Chosen& chosen, const QStringList* keepList);
    bool IsProtected(const EntryId& id, QByteArrayView name, bool atMountTop) const;
    bool IsInsideTrash(const FolderHandle& folder, const FolderHandle& top) const;
    bool IsInsideProtected(const FolderHandle& folder) const;
    void AddLog(const QString& text) { m_observer.AddLog(text); }

    // The record of this trash run: made by its first move, a line per file in the trash,
    // ended when the run ends. A failure is logged once, and nothing is recorded after it.
    bool StartRecord();
    void Record(const TrashedEntry& entry);
    // A folder removed (for good, in either mode), with its permission bits: recorded in a
    // trash run, so that the undo makes it again.
    void RecordFolder(const FolderHandle& parent, const QByteArray& name, uint mode);
    // A chosen folder the run cleans, where it really is.
    void RecordChosen(const ChosenFolder& chosen);
    void RecordFailed(const QString& reason);

public:
    // The record's last line, once the run is over (the run's end does it too).
    void FinishRecord();
    // The record of this run (engine/TrashRecord), once made; empty when it made none.
    QString RecordPath() const;
    // Why the record could not be written (its place and the reason); empty when it could.
    QString RecordFailure() const;

private:

    RunOptions m_options;
    RunObserver& m_observer;
    std::unique_ptr<Trash> m_trash; // used by every worker at once
    mutable std::mutex m_recordLock; // the undo record takes one worker's entry at a time
    QList<EntryId> m_protected; // the program's own folders, as they were when the run began
    std::atomic<bool> m_stopped{false};
    // All under m_recordLock: the record once made, while it can be written; the run's
    // start and chosen folders, for it; what went wrong with it.
    std::unique_ptr<TrashRecord> m_record;
    qint64 m_started = 0;
    QList<QByteArray> m_chosen;
    QString m_recordPath;
    QString m_recordFailure;
};
