/*
 * Reads the stored settings from an ini file, each key on its own, so a missing one does not
 * affect the rest. Switches go through ReadIniFlag, which reads them as numbers; the extensions,
 * width and height stay text and are not checked here.
 */
#include "core/StoredSettings.h"

#include "core/ProgramPaths.h"
#include "core/TextFunctions.h"
#include "platform/IniFile.h"

namespace {

const QString Section = QStringLiteral("Settings");

bool ReadBool(const IniFile& ini, const QString& key, bool defaultValue)
{
    return ReadIniFlag(ini, Section, key, defaultValue);
}

} // namespace

bool ReadIniFlag(const IniFile& ini, const QString& section, const QString& key, bool defaultValue)
{
    QString text = ini.ReadString(section, key, QString());
    // A hexadecimal value is handed on in the "$" form: "0x1F" becomes "$1F". A bare "0x" has no
    // digits and is left alone.
    if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = QLatin1Char('$') + text.mid(2);
    // Any number but 0 counts as true, so 2 and -1 do as well.
    return StrToIntDef(text, defaultValue ? 1 : 0) != 0;
}

QString SettingsFilePath()
{
    return SettingsFolder() + QStringLiteral("settings.ini");
}

StoredSettings ReadStoredSettings(const QString& path)
{
    return ReadStoredSettings(IniFile(path));
}

StoredSettings ReadStoredSettings(const IniFile& ini)
{
    // The fresh object's own values serve as the default for each key.
    StoredSettings stored;
    stored.excludeExtensions = ini.ReadString(Section, QStringLiteral("ExcludeExtensions"), stored.excludeExtensions);
    stored.deleteSmallImage = ReadBool(ini, QStringLiteral("DeleteSmallImage"), stored.deleteSmallImage);
    stored.width = ini.ReadString(Section, QStringLiteral("Width"), stored.width);
    stored.height = ini.ReadString(Section, QStringLiteral("Height"), stored.height);
    stored.useRecycleBin = ReadBool(ini, QStringLiteral("UseRecycleBin"), stored.useRecycleBin);
    stored.enableLog = ReadBool(ini, QStringLiteral("EnableLog"), stored.enableLog);
    return stored;
}
