#include "core/StoredSettings.h"

#include "core/ProgramPaths.h"
#include "core/TextFunctions.h"
#include "platform/IniFile.h"

namespace {

const QString Section = QStringLiteral("Settings");

// A flag is a number, true when not 0; "0x" counts as the hexadecimal "$". Words and
// the empty value are no number and give the default.
bool ReadBool(const IniFile& ini, const QString& key, bool defaultValue)
{
    QString text = ini.ReadString(Section, key, QString());
    if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = QLatin1Char('$') + text.mid(2);
    return StrToIntDef(text, defaultValue ? 1 : 0) != 0;
}

} // namespace

QString SettingsFilePath()
{
    return SettingsFolder() + QStringLiteral("settings.ini");
}

StoredSettings ReadStoredSettings(const QString& path)
{
    const IniFile ini(path);
    StoredSettings stored;
    stored.excludeExtensions = ini.ReadString(Section, QStringLiteral("ExcludeExtensions"), stored.excludeExtensions);
    stored.deleteSmallImage = ReadBool(ini, QStringLiteral("DeleteSmallImage"), stored.deleteSmallImage);
    stored.width = ini.ReadString(Section, QStringLiteral("Width"), stored.width);
    stored.height = ini.ReadString(Section, QStringLiteral("Height"), stored.height);
    stored.useRecycleBin = ReadBool(ini, QStringLiteral("UseRecycleBin"), stored.useRecycleBin);
    stored.enableLog = ReadBool(ini, QStringLiteral("EnableLog"), stored.enableLog);
    return stored;
}
