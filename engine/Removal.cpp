#include "engine/CleanupRun.h"

#include "core/Exception.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"

// The one way a file leaves the disk. The answer is only whether it worked: callers log
// and count.
bool CleanupRun::RemoveFile(const FolderHandle& folder, const QByteArray& name, const QByteArray& path,
                            QString* failure)
{
    QString reason;
    try {
        if (!m_options.useTrash) {
            const int error = folder.DeleteFile(name);
            if (error == 0)
                return true;
            reason = FileSystem::ErrorText(error);
        } else {
            // The workers move their files side by side; only the record is one at a time.
            TrashedEntry placed;
            if (m_trash->MoveToTrash(folder, name, path, &placed, &reason)) {
                Record(placed); // at once: a run killed now leaves its line
                return true;
            }
        }
    } catch (...) {
        reason = CurrentExceptionMessage();
    }
    if (failure)
        *failure = reason;
    return false;
}

bool CleanupRun::RemoveFile(const QByteArray& path)
{
    QByteArray name;
    const FolderHandle folder = FolderHandle::OpenContaining(path, name);
    return RemoveFile(folder, name, path);
}

QString CleanupRun::TrashProblem(const ChosenFolder& chosen) const
{
    QString reason;
    if (m_options.useTrash && chosen.handle.IsOpen() && !m_trash->CanTrashFrom(chosen.handle, reason))
        return reason;
    return QString();
}
