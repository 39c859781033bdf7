#pragma once

// Lets tests make the walk's system calls fail as a failing disk or a refused folder would,
// where no real one can be had (a test run as root enters every folder). An Injection
// makes the nth call of one kind from its making on (1: the next one) fail with the error
// given, once; it is undone when it ends. The platform's folder calls ask Fail() first.
// An injection can also act instead (on the thread that makes the call, which then goes
// on as usual): a test holds a worker there until it has done what it wants done.

#include <functional>

namespace FileSystemFaults {

enum class Call {
    OpenFolder, // a subfolder opened to be walked (FolderHandle::OpenChild)
    List,       // a folder's listing, which then fails before its first entry (FolderReader)
    Status,     // an entry's status read by a listing: a folder's, or one of unknown kind
    Restore,    // a file moved back from the trash (Trash::Restore)
    // Windows only:
    ListKind,   // a listing's start, where a file system refuses the richest kinds of listing
                // (with file ids) as some do: the "error" is how many (1 to 3), and the
                // listing goes on in the plainer kinds
    Dispose,    // the removal that takes the name at once (POSIX semantics), refused: the
                // classic removal is made instead
    EntryAttributes, // the attributes a listing gives a file: the "error" is added to them,
                     // for attributes no file system here can set (a cloud file's)
};

class Injection
{
public:
    Injection(Call call, int nth, int error);
    Injection(Call call, int nth, std::function<void()> action);
    ~Injection();

    Injection(const Injection&) = delete;
    Injection& operator=(const Injection&) = delete;

    // True once the failure has been given.
    bool Done() const;
};

// The error the call at hand is to fail with, or 0: it is to be made.
int Fail(Call call);

} // namespace FileSystemFaults
