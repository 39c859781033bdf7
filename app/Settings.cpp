#include "app/Unit1.h"

#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QLineEdit>

#include <utility>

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

// The standard error box adds the final ".": "<path> に書き込めません: Permission denied."
[[noreturn]] void CannotWrite(const IniFile& ini, const QString& reason)
{
    throw Exception(LoadStr(sCannotWrite).replace(QLatin1String("%s"), ini.FileName()) + QStringLiteral(": ") + reason);
}

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The file is read once; every key then comes from memory.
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

// The keys are set in this order and the file is written once. A key that cannot be stored
// ends the list: the keys before it are written, the ones after it are not.
void TForm1::SaveSettings()
{
    IniFile ini(SettingsPath());
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("ExcludeExtensions"), Trim(EditExtensions->text())},
        {QStringLiteral("DeleteSmallImage"), Flag(CheckBoxDeleteSmallImage->isChecked())},
        {QStringLiteral("Width"), EditWidth->text()},
        {QStringLiteral("Height"), EditHeight->text()},
        {QStringLiteral("UseRecycleBin"), Flag(CheckBoxUseRecycleBin->isChecked())},
        {QStringLiteral("EnableLog"), Flag(CheckBoxEnableLog->isChecked())},
    };
    int stored = 0;
    QString failure;
    for (const auto& [key, value] : values) {
        if (!ini.WriteString(Section, key, value)) {
            failure = ini.ErrorString();
            break;
        }
        ++stored;
    }
    if (stored > 0 && !ini.Save())
        CannotWrite(ini, ini.ErrorString());
    if (!failure.isEmpty())
        CannotWrite(ini, failure);
}
