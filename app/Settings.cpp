#include "app/Unit1.h"

#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/StoredSettings.h"
#include "core/TextFunctions.h"
#include "app/WindowGeometry.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <utility>

namespace {

const QString Section = QStringLiteral("Settings");
// The window's place and size, in a section of its own (logical pixels; Maximized a flag).
const QString WindowSection = QStringLiteral("Window");
const char* const WindowKeys[] = {"Left", "Top", "Width", "Height"};

// What the title bar and the borders add to the window's inside, before the window system
// has said (the window is not shown yet).
constexpr QSize FrameAllowance(8, 36);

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
    const IniFile ini(SettingsPath());
    const StoredSettings stored = ReadStoredSettings(ini);
    EditExtensions->setText(stored.excludeExtensions);
    CheckBoxDeleteSmallImage->setChecked(stored.deleteSmallImage);
    EditWidth->setText(stored.width);
    EditHeight->setText(stored.height);
    CheckBoxUseRecycleBin->setChecked(stored.useRecycleBin);
    CheckBoxEnableLog->setChecked(stored.enableLog);
    LoadWindowGeometry(ini);
}

// The remembered place when it is still on a screen, else the screen's choice; either way
// made to fit the screen. A value that is no number leaves the whole place unremembered.
void TForm1::LoadWindowGeometry(const IniFile& ini)
{
    int values[4] = {};
    bool remembered = true;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = ini.ReadString(WindowSection, QLatin1String(WindowKeys[i]), QString()).trimmed().toInt(&ok);
        remembered = remembered && ok;
    }
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    std::optional<QRect> place;
    if (remembered)
        place = OnSomeScreen(QRect(values[0], values[1], values[2], values[3]), screens);
    if (place) {
        setGeometry(*place);
        m_positioned = true;
    } else if (remembered && values[2] > 0 && values[3] > 0) {
        // Its size still counts where its place does not: centred on the screen it opens
        // on, then moved and shrunk to fit it, title bar included (left to the window
        // system, a window as big as the screen would be placed partly below it).
        const QScreen* screen = QGuiApplication::primaryScreen();
        QRect centred(QPoint(), QSize(values[2], values[3]));
        if (screen)
            centred.moveCenter(screen->availableGeometry().center());
        setGeometry(centred);
        m_positioned = screen != nullptr;
    }
    FitToScreen();
    if (remembered && ReadIniFlag(ini, WindowSection, QStringLiteral("Maximized"), false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Never bigger than the screen it is on, nor smaller than what shows every control.
void TForm1::FitToScreen()
{
    const QScreen* screen = m_positioned ? QGuiApplication::screenAt(geometry().topLeft()) : nullptr;
    if (!screen)
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isEmpty() || !isVisible())
        frame = frame.expandedTo(FrameAllowance);
    const QRect available = screen->availableGeometry();
    const QRect fitted = FitInto(geometry(), available, frame, minimumSize());
    if (m_positioned)
        setGeometry(fitted);
    else
        resize(fitted.size());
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
    // The window's place, as it is when not maximised.
    const QRect place = normalGeometry().isValid() ? normalGeometry() : geometry();
    const std::pair<QString, QString> windowValues[] = {
        {QStringLiteral("Left"), QString::number(place.x())},
        {QStringLiteral("Top"), QString::number(place.y())},
        {QStringLiteral("Width"), QString::number(place.width())},
        {QStringLiteral("Height"), QString::number(place.height())},
        {QStringLiteral("Maximized"), Flag(isMaximized())},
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
    for (const auto& [key, value] : windowValues) {
        if (!failure.isEmpty() || !ini.WriteString(WindowSection, key, value))
            break;
    }
    if (stored > 0 && !ini.Save())
        CannotWrite(ini, ini.ErrorString());
    if (!failure.isEmpty())
        CannotWrite(ini, failure);
}
