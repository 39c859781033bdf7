#include "engine/ChosenFolder.h"

#include "core/TextFunctions.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>

ChosenFolder ChosenFolder::Open(const QByteArray& path)
{
    ChosenFolder chosen;
    chosen.path = path;
    chosen.shown = ShowName(path);
    chosen.parent = FolderHandle::OpenContaining(path, chosen.name);
    if (!chosen.name.isEmpty())
        chosen.handle = chosen.parent.OpenNamed(chosen.name);
    else
        chosen.handle = FolderHandle::Open(path);
    chosen.isFolder = chosen.handle.IsOpen() || chosen.parent.IsFolder(chosen.name);
    EntryId entry;
    bool entryIsFolder = false;
    chosen.exists = chosen.isFolder || chosen.parent.EntryInfo(chosen.name, entry, entryIsFolder);
    if (!chosen.handle.IsOpen())
        return chosen;
    chosen.id = chosen.handle.Id();
    chosen.mount = chosen.handle.MountId();
    chosen.top = chosen.handle.MountTop().Id();
    return chosen;
}

bool ChosenFolder::StillNamed() const
{
    if (!handle.IsOpen())
        return false;
    QByteArray again;
    const FolderHandle containing = FolderHandle::OpenContaining(path, again);
    const FolderHandle now = again.isEmpty() ? FolderHandle::Open(path) : containing.OpenNamed(again);
    return now.IsOpen() && now.Id() == id;
}

bool ChosenFolder::IsRefusedTarget() const
{
    if (!handle.IsOpen())
        return false;
    for (const QString& refused : {QDir::rootPath(), QDir::homePath()}) {
        const FolderHandle other = FolderHandle::Open(FileSystem::EncodeName(refused));
        if (other.IsOpen() && other.Id() == id)
            return true;
    }
    return false;
}

QList<EntryId> ChosenFolder::Ancestors() const
{
    // Up through ".." while the file system stays: only looked at, nothing is done there.
    // A folder on another file system below an outer one is not reached by its walk.
    QList<EntryId> above;
    EntryId here = id;
    for (FolderHandle up = handle.Parent(); up.IsOpen(); up = up.Parent()) {
        const EntryId next = up.Id();
        if (next == here || next.device != id.device || up.MountId() != mount)
            break; // the root, or another file system
        above.append(next);
        here = next;
    }
    return above;
}
