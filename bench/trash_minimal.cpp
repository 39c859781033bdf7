// The least a trash can do for each file, as the yardstick of the program's trash mode:
// every file below DIR whose name does not end in ".jpg" (any case) gets its record
// reserved in TRASH/info with O_EXCL (a random suffix when the name is taken: numbering
// the names would make a tree whose names repeat cost time in the square of its size) and is
// renamed into TRASH/files. No checks, no log, no count, no empty folders removed.
//
// Usage: trash_minimal DIR TRASH
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int infoFd = -1;
int filesFd = -1;
long moved = 0;

bool IsJpg(const char* name)
{
    const size_t n = std::strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".jpg") == 0;
}

void Trash(int folder, const char* name, const std::string& path)
{
    static std::mt19937_64 random{std::random_device{}()};
    std::string target = name;
    for (;;) {
        const std::string info = target + ".trashinfo";
        const int fd = openat(infoFd, info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            char suffix[18];
            std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
            target = std::string(name) + suffix;
            continue;
        }
        if (fd < 0)
            return;
        const std::string record = "[Trash Info]\nPath=" + path + "\nDeletionDate=2026-01-01T00:00:00\n";
        if (write(fd, record.data(), record.size()) < 0)
            std::perror("write");
        close(fd);
        if (renameat2(folder, name, filesFd, target.c_str(), RENAME_NOREPLACE) == 0)
            ++moved;
        return;
    }
}

void Walk(int folder, const std::string& path)
{
    DIR* dir = fdopendir(folder);
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' && (!entry->d_name[1] || (entry->d_name[1] == '.' && !entry->d_name[2])))
            continue;
        if (entry->d_type == DT_DIR) {
            const int child = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                Walk(child, path + "/" + entry->d_name);
        } else if (!IsJpg(entry->d_name)) {
            Trash(dirfd(dir), entry->d_name, path + "/" + entry->d_name);
        }
    }
    closedir(dir);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: trash_minimal DIR TRASH\n");
        return 2;
    }
    const std::string trash = argv[2];
    mkdir(trash.c_str(), 0700);
    mkdir((trash + "/files").c_str(), 0700);
    mkdir((trash + "/info").c_str(), 0700);
    infoFd = open((trash + "/info").c_str(), O_RDONLY | O_DIRECTORY);
    filesFd = open((trash + "/files").c_str(), O_RDONLY | O_DIRECTORY);
    const int root = open(argv[1], O_RDONLY | O_DIRECTORY);
    if (infoFd < 0 || filesFd < 0 || root < 0) {
        std::perror("open");
        return 1;
    }
    Walk(root, argv[1]);
    std::printf("%ld moved\n", moved);
    return 0;
}
