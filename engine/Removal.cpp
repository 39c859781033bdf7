#include "app/Unit1.h"

#include "platform/FileSystem.h"
#include "platform/Trash.h"

#include <QCheckBox>

// The one way a file leaves the disk. The mode is read at every call; the answer is only
// whether it worked: callers log and count.
bool TForm1::RemoveFile(const QString& path)
{
    try {
        if (!CheckBoxUseRecycleBin->isChecked())
            return FileSystem::DeleteFile(path);
        if (!m_trash)
            m_trash = std::make_unique<Trash>();
        return m_trash->MoveToTrash(path);
    } catch (...) {
        return false;
    }
}
