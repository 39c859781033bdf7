#pragma once

#include "engine/CleanupRun.h"
#include "log/ActivityLog.h"

#include <cstdio>

// What the window does with a run's reports, less the screen: every line is logged,
// failures go to standard error.
class LogObserver : public RunObserver
{
public:
    void AddLog(const QString& text) override
    {
        m_log.Add(text);
        m_log.TakeWaiting(); // no screen to show them on
    }
    void ProgressStart(int) override {}
    void ProgressStep() override {}
    bool GoOn() override { return true; }
    void CompanionRenameFailed(const QString& paths) override
    {
        std::fprintf(stderr, "companion rename failed: %s\n", qPrintable(paths));
    }
    void RemovalFailed(const QString& path, const QString& reason) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(reason));
    }

    ActivityLog& Log() { return m_log; }

private:
    ActivityLog m_log;
};
