#include "app/Unit1.h"

#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

const QString Section = QStringLiteral("Settings");

QString SettingsPath()
{
    return SettingsFolder() + QStringLiteral("settings.ini");
}

// A flag is a number, true when not 0; "0x" counts as the hexadecimal "$". Words and
// the empty value are no number and give the default.
bool ReadBool(const IniFile& ini, const QString& key, bool defaultValue)
{
    QString text = ini.ReadString(Section, key, QString());
    if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = QLatin1Char('$') + text.mid(2);
    return StrToIntDef(text, defaultValue ? 1 : 0) != 0;
}

void WriteString(IniFile& ini, const QString& key, const QString& value)
{
    if (!ini.WriteString(Section, key, value))
        throw Exception(LoadStr(sCannotWrite).replace(QLatin1String("%s"), ini.FileName()));
}

void WriteBool(IniFile& ini, const QString& key, bool value)
{
    WriteString(ini, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

void TForm1::LoadSettings()
{
    const IniFile ini(SettingsPath());
    EditExtensions->setText(ini.ReadString(Section, QStringLiteral("ExcludeExtensions"), QStringLiteral("jpg,png,webp")));
    CheckBoxDeleteSmallImage->setChecked(ReadBool(ini, QStringLiteral("DeleteSmallImage"), false));
    EditWidth->setText(ini.ReadString(Section, QStringLiteral("Width"), QStringLiteral("300")));
    EditHeight->setText(ini.ReadString(Section, QStringLiteral("Height"), QStringLiteral("300")));
    CheckBoxUseRecycleBin->setChecked(ReadBool(ini, QStringLiteral("UseRecycleBin"), true));
    CheckBoxEnableLog->setChecked(ReadBool(ini, QStringLiteral("EnableLog"), true));
}

// Each key is written by its own call; the first failure ends the save, so the keys
// before it stay written and the ones after it are not.
void TForm1::SaveSettings()
{
    IniFile ini(SettingsPath());
    WriteString(ini, QStringLiteral("ExcludeExtensions"), Trim(EditExtensions->text()));
    WriteBool(ini, QStringLiteral("DeleteSmallImage"), CheckBoxDeleteSmallImage->isChecked());
    WriteString(ini, QStringLiteral("Width"), EditWidth->text());
    WriteString(ini, QStringLiteral("Height"), EditHeight->text());
    WriteBool(ini, QStringLiteral("UseRecycleBin"), CheckBoxUseRecycleBin->isChecked());
    WriteBool(ini, QStringLiteral("EnableLog"), CheckBoxEnableLog->isChecked());
}
