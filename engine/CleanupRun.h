#pragma once

// The cleanup engine, without a window. A CleanupRun takes its options once, when a run
// starts, walks each chosen folder and removes what is not kept; it tells a RunObserver
// what happens (each log line, each file examined, and at every pump point whether to go
// on) and returns its counters. Its operations live in files of their own:
//   engine/CleanupRun.cpp       RunFolder: banner, count, walk and totals of one folder
//   engine/FolderWalk.cpp       CountFiles / ProcessFolder / IsFolderEmpty
//   engine/CompanionFolder.cpp  RemoveHtmlFile / MakeTempName
//   engine/Removal.cpp          RemoveFile (platform/Trash or permanent)
//   engine/KeepList.cpp         ParseKeepList
//   engine/ImageSize.cpp        GetImageSize (Qt image plugins, libheif)

#include <QString>
#include <QStringList>

#include <memory>

class Trash;

// The options of a run, read from the window once when the run starts.
struct RunOptions {
    QString keepListText;           // as typed: logged as such and parsed for each folder
    bool deleteSmallImages = false; // kept images below the thresholds go too
    int minWidth = 0;               // thresholds in pixels; 0 when the text was no number
    int minHeight = 0;
    bool useTrash = true;           // else removals are permanent
};

// The counters of one chosen folder. After a walk, targeted = deleted + failed.
struct RunCounters {
    int targeted = 0; // removals attempted
    int deleted = 0;  // removals that succeeded
    int failed = 0;   // removals that failed
};

// What a run tells the one who started it. Every call comes from the run's own thread.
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

    // One chosen folder: the banner, the count, a fresh keep list, the walk, the totals.
    RunCounters RunFolder(const QString& folder);

    // The number of files in the tree below folder (links to folders not followed).
    int CountFiles(const QString& folder);

    // Walks folder with the keep list: removes what is not kept (and small images when
    // the option is on), logs each removal, removes the folders left empty.
    RunCounters ProcessFolder(const QString& folder, const QStringList* keepList);

    // True when the folder holds no entry, or cannot be read.
    static bool IsFolderEmpty(const QString& folder);

    // Removes one file to the trash or for good, as the options say; true when gone.
    bool RemoveFile(const QString& path);

    // Removes an html file without its companion folder (stem + "_files") going along.
    bool RemoveHtmlFile(const QString& htmlPath);

    // base + "_mrgt_tmp_" + the low 31 bits of the millisecond tick count.
    static QString MakeTempName(const QString& base);

private:
    void Walk(const QString& folder, const QStringList& keepList, RunCounters& counters);

    RunOptions m_options;
    RunObserver& m_observer;
    std::unique_ptr<Trash> m_trash; // made at the first removal to the trash
    bool m_stopped = false;
};
