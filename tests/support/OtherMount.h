#pragma once

#include <QString>

// A file system other than the temp folder's: our own tmpfs when we may mount one (root; it
// is unmounted at the end), else /dev/shm when it is one and its trash folders are free
// (they are removed at the end).
class OtherMount
{
public:
    explicit OtherMount(const QString& folder);
    ~OtherMount();

    OtherMount(const OtherMount&) = delete;
    OtherMount& operator=(const OtherMount&) = delete;

    bool IsValid() const { return !m_top.isEmpty(); }
    bool IsOwn() const { return m_own; }
    QString Top() const { return m_top; }
    QString Work() const { return m_work; } // a folder of ours on that file system, made as needed

private:
    QString m_top;
    QString m_work;
    bool m_own = false;
};
