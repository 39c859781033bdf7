#pragma once

#include "TestSupport.h"

#include "app/Unit1.h"
#include "core/StringTable.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Paths given as text, as the file system's bytes (UTF-8).
QList<QByteArray> Paths(const QStringList& paths);

// A control of the window found by its object name ("GroupBox1", "Label10", "RichEdit1").
template <typename T>
T* Control(const QWidget& form, const char* name)
{
    return form.findChild<T*>(QLatin1String(name));
}

// The lines MemoLog shows now (lines still waiting for it are not among them).
QStringList MemoLines(const TForm1& form);

// What every window test needs: a temporary program folder (settings.ini, mrgt_log.txt and
// MRGT.ENU are looked for there), a recorder that answers every box, a private trash home,
// and a sponsored-link address that fails at once instead of reaching the maker's server.
// The window itself is made by create() (a test may first put files in the program
// folder), and goes before everything else.
struct WindowFixture {
    QTemporaryDir data; // the trash home: data/Trash
    EnvironmentOverride dataHome{"XDG_DATA_HOME", QFile::encodeName(data.path())};
    StringOverride sponsorAddress{sSponsorListUrl, QStringLiteral("https://127.0.0.1:1/list.csv")};
    TempProgramFolder program;
    DialogRecorder dialogs;
    std::unique_ptr<TForm1> form;

    explicit WindowFixture(const QString& programName = QStringLiteral("MRGT"))
        : program(programName)
    {
    }
    ~WindowFixture() { form.reset(); }

    TForm1& create();

    // The lines the memo shows (the waiting ones shown first).
    QStringList memo() const;
    // The texts of the log file's lines, without their timestamps.
    QStringList logFile() const;
    // The files in the trash.
    QStringList trashed() const;
};
