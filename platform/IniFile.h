#pragma once

#include <QString>

#include <memory>

// An initialisation file ("[Section]" lines and "Key=Value" lines) with the rules of the
// Windows profile functions:
// - section and key names match without regard to case; the first match counts;
// - blanks around names and values, and one pair of matching single or double quotes
//   around a value, are not part of what is read; at most 2047 characters come back;
// - a write changes only the value of its key, or adds its key after the last key of
//   its section, or adds its section at the end; every other line stays as it was,
//   byte for byte, comments and blank lines included.
// Files we create are UTF-8 with the system's line ends (FileSystem::LineEnd(): LF on Linux,
// CRLF on Windows). A file that starts with a UTF-16 LE byte-order mark stays UTF-16 LE;
// lines we add to a file take its first line end.
//
// The file is read once, when the object is made, and only when it is a regular file (a link
// to one is followed) of at most MaxFileSize bytes; anything else reads as empty and is never
// written. Reads and writes then work on the lines in memory, and Save() writes the file
// once: a new file beside it renamed over it, its owner and mode kept, or, in a folder that
// takes no new file, the same file rewritten where it lies. A failed save leaves the file
// as it was.
class IniFile
{
public:
    // Bigger is no settings file: it is neither read nor written.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    explicit IniFile(QString path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& FileName() const { return m_path; }

    // Why the last WriteString() or Save() failed, or why the file could not be read.
    const QString& ErrorString() const { return m_error; }

    // The stored value, or defaultValue when the file, the section or the key is missing
    // or the file could not be read.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;

    // Changes the value in memory. False when a name or the value holds a line break (it
    // would split the line); nothing changes then.
    bool WriteString(const QString& section, const QString& key, const QString& value);

    // Writes the lines to the file. False, with the file unchanged, when the file could not be
    // read (it may hold what a rewrite would lose) or cannot be written.
    bool Save();

private:
    struct Document;

    QString m_path;
    std::unique_ptr<Document> m_doc;
    QString m_unreadable; // why the file could not be read; empty when it was, or is missing
    QString m_error;
};
