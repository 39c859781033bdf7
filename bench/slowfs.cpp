// A slow file system for the benchmarks: mirrors a source folder through FUSE and waits a
// fixed time in every call, as each call to a network share waits for its round trip. The
// loop is FUSE's multi-threaded one, so callers that ask at once wait at once, as on a share.
// Inode numbers are the source's (use_ino), so a folder's device and inode stay the same
// however it is reached; an unlinked file is gone at once (hard_remove), as on a disk.
//
// Usage: slowfs MOUNT -o source=DIR[,delay_us=N] [FUSE options, -f to stay in the foreground]
//   delay_us: the wait in every call, 1000 (1 ms) unless given. Unmount: fusermount3 -u MOUNT
#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct Options {
    char* source = nullptr;
    unsigned delayUs = 1000;
};
Options options;
int sourceFd = -1;

void Wait()
{
    timespec left{time_t(options.delayUs / 1000000), long(options.delayUs % 1000000) * 1000};
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

// FUSE's path ("/a/b") relative to the source folder ("a/b", "." for the source itself).
const char* Relative(const char* path)
{
    return path[1] ? path + 1 : ".";
}

int Result(int returned)
{
    return returned < 0 ? -errno : 0;
}

void* Init(fuse_conn_info*, fuse_config* config)
{
    config->use_ino = 1;
    config->hard_remove = 1;
    return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*)
{
    Wait();
    return Result(fstatat(sourceFd, Relative(path), st, AT_SYMLINK_NOFOLLOW));
}

int Access(const char* path, int mask)
{
    Wait();
    return Result(faccessat(sourceFd, Relative(path), mask, 0));
}

int ReadLink(const char* path, char* buffer, size_t size)
{
    Wait();
    const ssize_t n = readlinkat(sourceFd, Relative(path), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

int MakeDir(const char* path, mode_t mode)
{
    Wait();
    return Result(mkdirat(sourceFd, Relative(path), mode));
}

int Unlink(const char* path)
{
    Wait();
    return Result(unlinkat(sourceFd, Relative(path), 0));
}

int RemoveDir(const char* path)
{
    Wait();
    return Result(unlinkat(sourceFd, Relative(path), AT_REMOVEDIR));
}

int SymLink(const char* target, const char* path)
{
    Wait();
    return Result(symlinkat(target, sourceFd, Relative(path)));
}

int Link(const char* from, const char* to)
{
    Wait();
    return Result(linkat(sourceFd, Relative(from), sourceFd, Relative(to), 0));
}

int Rename(const char* from, const char* to, unsigned flags)
{
    Wait();
    return Result(renameat2(sourceFd, Relative(from), sourceFd, Relative(to), flags));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info*)
{
    Wait();
    return Result(fchmodat(sourceFd, Relative(path), mode, 0));
}

int ChangeOwner(const char* path, uid_t user, gid_t group, fuse_file_info*)
{
    Wait();
    return Result(fchownat(sourceFd, Relative(path), user, group, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* file)
{
    Wait();
    if (file)
        return Result(ftruncate(int(file->fh), size));
    const int fd = openat(sourceFd, Relative(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int result = Result(ftruncate(fd, size));
    close(fd);
    return result;
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info*)
{
    Wait();
    return Result(utimensat(sourceFd, Relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int Create(const char* path, mode_t mode, fuse_file_info* file)
{
    Wait();
    const int fd = openat(sourceFd, Relative(path), file->flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    file->fh = uint64_t(fd);
    return 0;
}

int Open(const char* path, fuse_file_info* file)
{
    Wait();
    const int fd = openat(sourceFd, Relative(path), file->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = uint64_t(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    Wait();
    const ssize_t n = pread(int(file->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    Wait();
    const ssize_t n = pwrite(int(file->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int StatFs(const char*, struct statvfs* st)
{
    Wait();
    return Result(fstatvfs(sourceFd, st));
}

int Flush(const char*, fuse_file_info* file)
{
    Wait();
    // Close a duplicate: the errors of a delayed write show on close, not later.
    return Result(close(dup(int(file->fh))));
}

int Release(const char*, fuse_file_info* file)
{
    Wait();
    close(int(file->fh));
    return 0;
}

int Sync(const char*, int dataOnly, fuse_file_info* file)
{
    Wait();
    return Result(dataOnly ? fdatasync(int(file->fh)) : fsync(int(file->fh)));
}

int OpenDir(const char* path, fuse_file_info* file)
{
    Wait();
    const int fd = openat(sourceFd, Relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        const int error = errno;
        close(fd);
        return -error;
    }
    file->fh = uint64_t(reinterpret_cast<uintptr_t>(dir));
    return 0;
}

// The whole folder in one call (offsets of 0): FUSE keeps it and hands it out in pieces.
int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file, fuse_readdir_flags)
{
    Wait();
    DIR* dir = reinterpret_cast<DIR*>(uintptr_t(file->fh));
    rewinddir(dir);
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = mode_t(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0)))
            return 0;
    }
    return -errno;
}

int ReleaseDir(const char*, fuse_file_info* file)
{
    Wait();
    closedir(reinterpret_cast<DIR*>(uintptr_t(file->fh)));
    return 0;
}

fuse_operations Operations()
{
    fuse_operations ops{};
    ops.init = Init;
    ops.getattr = GetAttr;
    ops.access = Access;
    ops.readlink = ReadLink;
    ops.mkdir = MakeDir;
    ops.unlink = Unlink;
    ops.rmdir = RemoveDir;
    ops.symlink = SymLink;
    ops.link = Link;
    ops.rename = Rename;
    ops.chmod = ChangeMode;
    ops.chown = ChangeOwner;
    ops.truncate = Truncate;
    ops.utimens = SetTimes;
    ops.create = Create;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = StatFs;
    ops.flush = Flush;
    ops.release = Release;
    ops.fsync = Sync;
    ops.opendir = OpenDir;
    ops.readdir = ReadDir;
    ops.releasedir = ReleaseDir;
    return ops;
}

} // namespace

int main(int argc, char** argv)
{
    const fuse_opt specs[] = {
        {"source=%s", offsetof(Options, source), 0},
        {"delay_us=%u", offsetof(Options, delayUs), 0},
        FUSE_OPT_END,
    };
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &options, specs, nullptr) != 0)
        return 2;
    if (!options.source) {
        std::fprintf(stderr, "usage: slowfs MOUNT -o source=DIR[,delay_us=N] [FUSE options]\n");
        return 2;
    }
    // Held by a handle: the daemon leaves its working folder, and the mount may cover DIR.
    sourceFd = open(options.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sourceFd < 0) {
        std::perror(options.source);
        return 1;
    }
    const fuse_operations ops = Operations();
    const int result = fuse_main(args.argc, args.argv, &ops, nullptr);
    fuse_opt_free_args(&args);
    return result;
}
