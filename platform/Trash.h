#pragma once

#include <QString>

#include <memory>

// The user's trash: a file moved there can be brought back by the user (a file manager,
// trash-restore). On Linux this is the freedesktop.org trash: the home trash
// ($XDG_DATA_HOME/Trash) for files on its file system, the trash at the top of their
// mount for files on other file systems. A file that cannot be trashed stays where it
// was; nothing is ever deleted instead.
class Trash
{
public:
    // Reads where the home trash lives (the environment at construction).
    Trash();
    ~Trash();

    Trash(const Trash&) = delete;
    Trash& operator=(const Trash&) = delete;

    // Moves one file (a symbolic link as the link) to the trash. True exactly when it is
    // there; on false the file is where it was. Never throws.
    bool MoveToTrash(const QString& path);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
