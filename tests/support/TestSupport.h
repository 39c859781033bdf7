#pragma once

#include "core/ProgramPaths.h"
#include "engine/CleanupRun.h"
#include "platform/Dialogs.h"
#include "platform/HttpGet.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <optional>

// Records the message boxes, folder choosers and beeps of the code under test and
// answers the boxes and choosers, so that no test ever waits on a real modal box. A recorder made while another lives
// takes over until it goes; then the other one records again.
class DialogRecorder
{
public:
    using Box = Dialogs::Box;

    DialogRecorder();
    ~DialogRecorder();

    // Answers for the next boxes, in order; when none is queued, a box is answered Ok.
    void QueueAnswer(Dialogs::Answer answer) { m_answers.append(answer); }
    // Runs inside the next boxes (in order) before they are answered; an empty action
    // lets a box pass.
    void QueueAction(std::function<void()> action) { m_actions.append(std::move(action)); }

    // The folders the next folder choosers answer, in order; when none are queued, a
    // chooser is cancelled (answers no folder).
    void QueueFolders(const QStringList& folders) { m_folders.append(folders); }

    QList<Box> boxes;
    QStringList choosers; // the caption of every folder chooser, in order
    int beeps = 0;

private:
    Dialogs::MessageBoxHandler m_previousBox;
    Dialogs::FolderChooser m_previousChooser;
    Dialogs::BeepHandler m_previousBeep;
    QList<QStringList> m_folders;
    QList<Dialogs::Answer> m_answers;
    QList<std::function<void()>> m_actions;
};

// The surroundings the program's files are decided from (see core/ProgramPaths.h),
// instead of the system's answers.
class ProgramSurroundingsOverride
{
public:
    explicit ProgramSurroundingsOverride(const ProgramSurroundings& surroundings);
    ~ProgramSurroundingsOverride();

private:
    std::optional<ProgramSurroundings> m_previous;
};

// A temporary folder that stands in for a portable program's folder: settings.ini,
// mrgt_log.txt and MRGT.ENU are looked for there while it lives, whatever is done to
// the folder (a test may make it unwritable).
class TempProgramFolder
{
public:
    explicit TempProgramFolder(const QString& programName = QStringLiteral("MRGT"));
    ~TempProgramFolder();

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    ProgramSurroundingsOverride m_portable{{true, {}}};
};

// Makes a file or folder immutable (the file attribute "i" of ext4 and others): nobody,
// root included, may change, rename or remove it, or add entries to a folder. Undone
// when the object goes. Where the file system does not allow it, Set() answers false:
// skip then.
class Immutable
{
public:
    Immutable() = default;
    explicit Immutable(const QString& path) { Set(path); }
    ~Immutable() { Release(); }

    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool Set(const QString& path);
    void Release();
    bool isSet() const { return m_set; }

private:
    QString m_path;
    bool m_set = false;
};

// The activity-log lines a run writes around each folder: the banner before the walk and
// the totals after it.
QStringList Banner(const QString& folder, const QString& keep);
QStringList Totals(const QString& folder, int total, int targeted, int deleted, int failed);

// Paths of the build's artifacts.
QString BuiltProgram();       // the MRGT executable
QString BuiltEnglishModule(); // MRGT.ENU

// Writes a file with the given bytes, creating the folders it needs.
bool WriteFile(const QString& path, const QByteArray& bytes = QByteArray());
QByteArray ReadFile(const QString& path);

// What stands at a path, a link not followed, for "nothing changed" checks: its kind, inode,
// owner, mode, contents (a link's target, a folder's entries, a file's bytes or their hash)
// and, when asked, the time it was last written.
QString DescribePlace(const QString& path, bool withTime = true);
// The names in a folder, hidden ones included.
QStringList Entries(const QString& folder);
// Every entry below root, relative, folders ending in "/", sorted.
QStringList TreeEntries(const QString& root);
// The same with the bytes of each file: "a/b.txt=its bytes", folders ending in "/".
QStringList TreeSnapshot(const QString& root);
// Makes a Unix-domain socket file at path (it stays after the socket is closed).
bool MakeSocket(const QString& path);

// Puts at path one of the odd places the program's own files are tried in: "regular",
// "read-only" and "immutable" (each holding contents), "fifo", "zero" (a link to
// /dev/zero), "folder", "socket", "dangling" (a link to a file that is not there, beside
// outside), "outside" (a link to the file outside) and "link to link" (a link, beside
// outside, to it). Any other name makes nothing. Unsupported: this file system cannot make
// a file immutable.
enum class PlaceMade { Made, Failed, Unsupported };
PlaceMade MakePlace(const QString& place, const QString& path, const QByteArray& contents, const QString& outside,
                    Immutable& immutable);
// The system's text for an errno value, as a failure reason shows it.
QString SystemErrorText(int error);

// The text as a UTF-16 LE file: byte-order mark, then two bytes a unit.
QByteArray Utf16LeFile(const QString& text);

// Test seams of the process, each set for as long as its guard lives and restored after,
// so that no test leaves them changed for the next one.

// One text number answers text instead of its built-in or module text.
class StringOverride
{
public:
    StringOverride(int id, const QString& text);
    ~StringOverride();

private:
    int m_id;
};

// The millisecond tick count answers what source gives.
class TickCountOverride
{
public:
    explicit TickCountOverride(std::function<quint64()> source);
    ~TickCountOverride();
};

// The HTTP client's default bounds.
class HttpLimitsOverride
{
public:
    explicit HttpLimitsOverride(const HttpGet::Limits& limits);
    ~HttpLimitsOverride();
};

// An environment variable, set (or unset, for a null value) and restored.
class EnvironmentOverride
{
public:
    EnvironmentOverride(const char* name, const QByteArray& value);
    ~EnvironmentOverride();

private:
    QByteArray m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// An observer that records what a run tells it, and says to go on until told otherwise.
// Safe for a run with several workers: what they tell is taken one at a time. Read the
// fields once the run is over.
class RecordingObserver : public RunObserver
{
public:
    RecordingObserver() = default;
    RecordingObserver(RecordingObserver&& other) noexcept;

    void AddLog(const QString& text) override;
    void ProgressStart(int total) override;
    void ProgressStep() override;
    bool GoOn() override;
    void CompanionRenameFailed(const QString& paths) override;
    void RemovalFailed(const QString& path, const QString& reason) override;

    QStringList lines;
    QList<int> starts;
    int steps = 0;
    int questions = 0;     // how often the run asked whether to go on
    int stopAtQuestion = -1; // from this question on (1-based) the answer is no; -1: always yes
    // Runs at each question (1-based) before it is answered: a test changes the tree
    // there, while the walk is in the middle of it.
    std::function<void(int question)> onQuestion;
    QStringList renameFailures;
    QStringList failures; // "path: reason"

private:
    std::mutex m_lock;
};
// Guards code that must neither hang nor eat memory (a FIFO waited on, a device read without
// end): while it lives, the process may take at most 1 GiB more address space, and if it is
// not gone within the time given the test process ends at once, naming what hung.
class Watchdog
{
public:
    explicit Watchdog(const QString& what, int seconds = 30);
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
    unsigned long long m_oldLimit[2] = {0, 0}; // the address-space limit before, soft and hard
    bool m_limited = false;
};

// The outcome of code run in a child process.
struct ChildResult {
    enum Status { Returned, Hung, Crashed };
    Status status = Crashed;
    QByteArray output; // what the code returned
    QString describe() const; // for failure messages
};

// Runs body in a forked child process and hands back what it returns. The child has at most
// `seconds` of time (then it is killed: Hung) and 1 GiB more address space than the test,
// ignores SIGXFSZ (a file-size limit then gives EFBIG), and runs as the user nobody when
// asNobody (needs root). Only the code under test runs there: no window, no event loop.
ChildResult RunInChild(const std::function<QByteArray()>& body, bool asNobody = false, int seconds = 20);

// The bytes the process has taken from the heap and not given back (malloc's own count,
// blocks it maps included), for measuring what a structure costs.
qint64 HeapInUse();

bool RunningAsRoot();
// The user and group ids of nobody.
unsigned NobodyUid();
unsigned NobodyGid();
