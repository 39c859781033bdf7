#include "app/Unit1.h"

#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/StoredSettings.h"
#include "core/TextFunctions.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QLineEdit>

#include <utility>

namespace {

const QString Section = QStringLiteral("Settings");

QString SettingsPath()
{
    return SettingsFilePath();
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
    const StoredSettings stored = ReadStoredSettings(SettingsPath());
    EditExtensions->setText(stored.excludeExtensions);
    CheckBoxDeleteSmallImage->setChecked(stored.deleteSmallImage);
    EditWidth->setText(stored.width);
    EditHeight->setText(stored.height);
    CheckBoxUseRecycleBin->setChecked(stored.useRecycleBin);
    CheckBoxEnableLog->setChecked(stored.enableLog);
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
