#include "engine/ChosenFolder.h"

#include "core/TextFunctions.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>

namespace {

// Descriptors kept free beside the chosen folders: the walk's held folders (16 levels, up
// to 8 workers), the trash folders and records, the log and undo files, and what Qt opens
// for each thread it starts.
constexpr int ReservedDescriptors = 256;

// The folder path names and the folder that holds it, opened now; the error worth telling
// when the folder could not be opened.
int OpenBoth(const QByteArray& path, FolderHandle& parent, QByteArray& name, FolderHandle& handle)
{
    int error = 0;
    parent = FolderHandle::OpenContaining(path, name, &error);
    if (name.isEmpty())
        handle = FolderHandle::Open(path, &error);
    else if (parent.IsOpen())
        handle = parent.OpenNamed(name, &error);
    return handle.IsOpen() ? 0 : error;
}

} // namespace

ChosenFolder ChosenFolder::Open(const QByteArray& path)
{
    ChosenFolder chosen;
    chosen.path = path;
    chosen.shown = ShowName(path);
    chosen.openError = OpenBoth(path, chosen.parent, chosen.name, chosen.handle);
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

void ChosenFolder::Release()
{
    if (!handle.IsOpen())
        return;
    handle.Close();
    parent.Close();
    released = true;
}

bool ChosenFolder::Reopen(int* error)
{
    if (error)
        *error = 0;
    if (!released)
        return handle.IsOpen();
    QByteArray again;
    const int failure = OpenBoth(path, parent, again, handle);
    if (handle.IsOpen() && again == name && handle.Id() == id && handle.MountId() == mount) {
        released = false;
        return true;
    }
    handle.Close();
    parent.Close();
    if (error)
        *error = failure;
    return false;
}

int ChosenFolder::HeldAtOnce()
{
    const int limit = FileSystem::OpenFileLimit();
    const int left = limit - FileSystem::OpenFileCount() - ReservedDescriptors;
    return left > 0 ? left / 2 : 0;
}
