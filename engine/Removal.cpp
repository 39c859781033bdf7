#include "engine/CleanupRun.h"

#include "platform/Trash.h"

// The one way a file leaves the disk. The answer is only whether it worked: callers log
// and count.
bool CleanupRun::RemoveFile(const FolderHandle& folder, const QByteArray& name, const QByteArray& path)
{
    try {
        if (!m_options.useTrash)
            return folder.DeleteFile(name);
        return m_trash->MoveToTrash(folder, name, path);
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
