/*
 * Gives tests control over process-wide hooks of the code under test, and helpers to write, list
 * and read back files. The guards install a replacement in their constructor and undo it in their
 * destructor; two recorders or surroundings guards alive together must end in the reverse order of
 * their making, since each puts back what it found. RecordingObserver instead collects, under one
 * lock, what a run's workers report. The log helpers build lines from the caller's numbers and
 * count nothing themselves.
 */
#include "TestSupport.h"

#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "platform/TickCount.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

DialogRecorder::DialogRecorder()
{
    m_previousBox = Dialogs::SetMessageBoxHandler([this](const Dialogs::Box& box) {
        boxes.append(box);
        if (!m_actions.isEmpty()) {
            // The action leaves the queue before it runs, so a box that it opens takes the next
            // action, not this one again. Such an inner box is also answered first: with Yes and
            // No queued, the inner box gets Yes and the outer one No.
            const auto action = m_actions.takeFirst();
            if (action)
                action();
        }
        return m_answers.isEmpty() ? Dialogs::Answer::Ok : m_answers.takeFirst();
    });
    m_previousChooser = Dialogs::SetFolderChooser([this](const QString& caption) {
        choosers.append(caption);
        return m_folders.isEmpty() ? QStringList() : m_folders.takeFirst();
    });
    m_previousBeep = Dialogs::SetBeepHandler([this] { ++beeps; });
}

DialogRecorder::~DialogRecorder()
{
    Dialogs::SetMessageBoxHandler(std::move(m_previousBox));
    Dialogs::SetFolderChooser(std::move(m_previousChooser));
    Dialogs::SetBeepHandler(std::move(m_previousBeep));
}

ProgramSurroundingsOverride::ProgramSurroundingsOverride(const ProgramSurroundings& surroundings)
    : m_previous(SetProgramSurroundings(surroundings))
{
}

ProgramSurroundingsOverride::~ProgramSurroundingsOverride()
{
    SetProgramSurroundings(m_previous);
}

TempProgramFolder::TempProgramFolder(const QString& programName)
{
    SetExeName(m_dir.filePath(programName));
}

TempProgramFolder::~TempProgramFolder()
{
    // This runs before the members are destroyed, so the name is reset while m_portable still
    // holds; then the surroundings are put back, and the folder itself is deleted last.
    SetExeName(QString());
}

namespace {

const QString Separator(71, QLatin1Char('-'));

} // namespace

QStringList Banner(const QString& folder, const QString& keep)
{
    return {Separator, "Starting processing folder: " + folder, "Excluding extensions: " + keep, Separator};
}

QStringList Totals(const QString& folder, int total, int targeted, int deleted, int failed)
{
    return {Separator,
            "Finished processing folder: " + folder,
            "Total files in folder: " + QString::number(total),
            "Total files targeted for deletion: " + QString::number(targeted),
            "Successfully deleted: " + QString::number(deleted),
            "Failed to delete: " + QString::number(failed),
            Separator};
}

QString BuiltProgram()
{
    return QStringLiteral(MRGT_BINARY);
}

QString BuiltEnglishModule()
{
    return QStringLiteral(MRGT_ENU_FILE);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Opening for writing truncates a file that is already there. With no bytes, write() returns
    // 0, which equals the size, so making an empty file counts as success. A folder that mkpath()
    // could not make shows up here as a failed open.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& folder)
{
    // QDir::System brings in FIFOs, sockets and dangling links, which a plain listing leaves out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QStringList TreeEntries(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        // isDir() follows links, so a link to a folder gets the slash too, but the iterator does
        // not descend into it: its contents are not listed.
        entries.append(it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
    }
    // The iterator promises no order; sorting makes two listings of the same tree compare equal.
    entries.sort();
    return entries;
}

QByteArray Utf16LeFile(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar ch : text) {
        // Low byte first: "A" (U+0041) becomes 41 00 and the euro sign (U+20AC) becomes AC 20. A
        // character beyond U+FFFF is two units in a QString and so takes four bytes.
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

StringOverride::StringOverride(int id, const QString& text)
    : m_id(id)
{
    SetStringOverride(id, text);
}

StringOverride::~StringOverride()
{
    SetStringOverride(m_id, QString());
}

TickCountOverride::TickCountOverride(std::function<quint64()> source)
{
    SetTickCountSource(std::move(source));
}

TickCountOverride::~TickCountOverride()
{
    SetTickCountSource({});
}

HttpLimitsOverride::HttpLimitsOverride(const HttpGet::Limits& limits)
{
    HttpGet::SetDefaultLimits(limits);
}

HttpLimitsOverride::~HttpLimitsOverride()
{
    HttpGet::SetDefaultLimits(HttpGet::Limits());
}

EnvironmentOverride::EnvironmentOverride(const char* name, const QByteArray& value)
    : m_name(name)
    , m_saved(qgetenv(name))
    , m_wasSet(qEnvironmentVariableIsSet(name))
{
    // The old state was read in the initializers, before this change. A null value unsets the
    // variable, while an empty but non-null one sets it to nothing; m_wasSet keeps the same
    // distinction for the way back.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

EnvironmentOverride::~EnvironmentOverride()
{
    if (m_wasSet)
        qputenv(m_name.constData(), m_saved);
    else
        qunsetenv(m_name.constData());
}

// A mutex cannot be moved, so the new observer starts with its own unlocked one. The other's lock
// is not taken: move an observer only while no run is using it.
RecordingObserver::RecordingObserver(RecordingObserver&& other) noexcept
    : lines(std::move(other.lines))
    , starts(std::move(other.starts))
    , steps(other.steps)
    , questions(other.questions)
    , stopAtQuestion(other.stopAtQuestion)
    , onQuestion(std::move(other.onQuestion))
    , renameFailures(std::move(other.renameFailures))
    , failures(std::move(other.failures))
{
}

void RecordingObserver::AddLog(const QString& text)
{
    const std::lock_guard lock(m_lock);
    lines.append(text);
}

void RecordingObserver::ProgressStart(int total)
{
    const std::lock_guard lock(m_lock);
    starts.append(total);
}

void RecordingObserver::ProgressStep()
{
    const std::lock_guard lock(m_lock);
    ++steps;
}

bool RecordingObserver::GoOn()
{
    int question = 0;
    {
        const std::lock_guard lock(m_lock);
        // Each caller keeps the number it drew in a local variable, so that two workers asking
        // together get different numbers and the answer below does not depend on later questions.
        question = ++questions;
    }
    // Outside the lock: the action may take its time, or tell the observer more.
    if (onQuestion)
        onQuestion(question);
    // With stopAtQuestion at 3, questions 1 and 2 are answered yes and 3 and later ones no; at 0
    // even the first is refused.
    return stopAtQuestion < 0 || question < stopAtQuestion;
}

void RecordingObserver::CompanionRenameFailed(const QString& paths)
{
    const std::lock_guard lock(m_lock);
    renameFailures.append(paths);
}

void RecordingObserver::RemovalFailed(const QString& path, const QString& reason)
{
    const std::lock_guard lock(m_lock);
    failures.append(path + ": " + reason);
}

QStringList TreeSnapshot(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        // A file "a/b.txt" holding "x" gives "a/b.txt=x", so a changed byte of text changes the
        // entry as well as a changed name would.
        entries.append(it.fileInfo().isDir() ? relative + QLatin1Char('/')
                                             : relative + QLatin1Char('=') + QString::fromUtf8(ReadFile(it.filePath())));
    }
    entries.sort();
    return entries;
}
