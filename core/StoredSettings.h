#pragma once

#include <QString>

// The six keys of settings.ini's [Settings] section as the window stores them, read with
// their defaults: the window fills its controls from them, the command-line tool takes them
// as its defaults. Values are as stored (the width and height as typed).
struct StoredSettings {
    QString excludeExtensions = QStringLiteral("jpg,png,webp");
    bool deleteSmallImage = false;
    QString width = QStringLiteral("300");
    QString height = QStringLiteral("300");
    bool useRecycleBin = true;
    bool enableLog = true;
};

// settings.ini of this start (core/ProgramPaths).
QString SettingsFilePath();

class IniFile;

// The file is read once; a missing or unreadable file, section or key gives the defaults.
StoredSettings ReadStoredSettings(const QString& path);
StoredSettings ReadStoredSettings(const IniFile& ini);

// A flag is a number, true when not 0; "0x" counts as the hexadecimal "$". Words and the
// empty value are no number and give the default.
bool ReadIniFlag(const IniFile& ini, const QString& section, const QString& key, bool defaultValue);
