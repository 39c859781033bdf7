#pragma once

#include <QString>

// An initialisation file ("[Section]" lines and "Key=Value" lines), read and written one
// value at a time with the rules of the Windows profile functions:
// - section and key names match without regard to case; the first match counts;
// - blanks around names and values, and one pair of matching single or double quotes
//   around a value, are not part of what is read; at most 2047 characters come back;
// - a write changes only the value of its key, or adds its key after the last key of
//   its section, or adds its section at the end; every other line stays as it was,
//   byte for byte, comments and blank lines included.
// Files we create are UTF-8 with LF line ends. A file that starts with a UTF-16 LE
// byte-order mark stays UTF-16 LE; lines we add to a file take its first line end.
// The object holds only the path: each call reads the file afresh, and each write
// replaces the whole file at once (temporary file beside it, then rename), so the file
// is never seen half written and a failed write leaves it as it was.
class IniFile
{
public:
    explicit IniFile(QString path)
        : m_path(std::move(path))
    {
    }

    const QString& FileName() const { return m_path; }

    // The stored value, or defaultValue when the file, the section or the key is missing
    // or the file cannot be read.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;

    // False when the file cannot be read or replaced, or when a name or the value holds a
    // line break (it would split the line); the file is then unchanged.
    bool WriteString(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};
