#include "engine/CleanupRun.h"

#include "platform/Trash.h"

// The one way a file leaves the disk. The answer is only whether it worked: callers log
// and count.
bool CleanupRun::RemoveFile(const FolderHandle& folder, const QByteArray& name, const QByteArray& path)
{
    try {
        BeginRecord();
        if (!m_options.useTrash)
            return folder.DeleteFile(name);
        TrashedEntry placed;
        if (!m_trash->MoveToTrash(folder, name, path, m_record ? &placed : nullptr))
            return false;
        if (m_record)
            Record(placed);
        return true;
    } catch (...) {
        return false;
    }
}

bool CleanupRun::RemoveFile(const QByteArray& path)
{
    QByteArray name;
    const FolderHandle folder = FolderHandle::OpenContaining(path, name);
    return RemoveFile(folder, name, path);
}
