#include "platform/FolderHandle.h"

#include <utility>

// What a folder handle is on every system; the system's calls are in FolderHandle_*.cpp.

FolderHandle::~FolderHandle()
{
    Close();
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1))
{
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

int FolderHandle::RenameNoReplace(const QByteArray& from, const QByteArray& to) const
{
    return MoveNoReplace(from, *this, to);
}
