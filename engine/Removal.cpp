#include "engine/CleanupRun.h"

#include "platform/FileSystem.h"
#include "platform/Trash.h"

// The one way a file leaves the disk. The answer is only whether it worked: callers log
// and count.
bool CleanupRun::RemoveFile(const QString& path)
{
    try {
        if (!m_options.useTrash)
            return FileSystem::DeleteFile(path);
        if (!m_trash)
            m_trash = std::make_unique<Trash>();
        return m_trash->MoveToTrash(path);
    } catch (...) {
        return false;
    }
}
