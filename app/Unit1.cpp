#include "app/Unit1.h"

#include "app/Accessibility.h"
#include "app/Application.h"
#include "app/ErrorBox.h"
#include "app/InputFields.h"
#include "app/LinkLabel.h"
#include "app/LogMemo.h"
#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "log/LineListModel.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFocusFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSessionManager>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// The form was drawn in units of 120 pixels per inch; Qt's logical pixels are 96 per
// inch, and Qt's high-DPI scaling does the rest.
int Px(int units120)
{
    return qRound(units120 * 0.8);
}

// The size of the form as it was drawn: the window's size when the screen has room.
QSize FormSize()
{
    return QSize(Px(822), Px(833));
}

template <typename T>
T* Make(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A control with a text of the form: a label, check box, edit box or group box.
template <typename T>
T* Make(QWidget* parent, const char* name, StringId text)
{
    T* widget = Make<T>(parent, name);
    if constexpr (std::is_same_v<T, QGroupBox>)
        widget->setTitle(LoadStr(text));
    else
        widget->setText(LoadStr(text));
    return widget;
}

// A row of widgets, indented by the form's units, stretching after the last one.
QHBoxLayout* Row(int indentUnits, std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(Px(indentUnits), 0, 0, 0);
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    row->addStretch(1);
    return row;
}

// The group boxes' inner margins and the room between rows: compact, so that the whole
// window fits a small screen at a large scale.
void Compact(QLayout* layout)
{
    layout->setContentsMargins(Px(10), Px(4), Px(10), Px(6));
    layout->setSpacing(Px(4));
}

// The desktop's interface font at the form's sizes. (The form was drawn in Segoe UI,
// which this platform lacks; asking for it by name gives whatever the font matcher
// substitutes, not the desktop's choice.) Glyphs the font lacks, Japanese ones for
// instance, come from a fallback font, as in any other program.
QFont FormFont(int heightUnits120)
{
    QFont font = QApplication::font();
    font.setPixelSize(Px(heightUnits120));
    return font;
}

constexpr int HintShowMs = 30000;

// The red of the drop link, dark enough to be read on the window's light grey
// (contrast above 4.5:1; pure red reaches only about 3.4:1).
const QColor LinkRed(0xC0, 0x00, 0x00);

void SetBannerColour(QLabel* banner, const QColor& colour)
{
    QPalette palette = banner->palette();
    palette.setColor(QPalette::WindowText, colour);
    banner->setPalette(palette);
}

} // namespace

void LoadProgramLanguage()
{
    // The English module, when it lies next to the program (or, installed, for a user
    // whose language is not Japanese).
    LoadToolkitTexts();
    const QString module = ProgramFolder() + QStringLiteral("MRGT.ENU");
    if (QFileInfo(module).isFile())
        LoadNewResourceModule(ExeName());
    else if (!CurrentProgramFiles().englishModule.isEmpty())
        LoadResourceModule(CurrentProgramFiles().englishModule);
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
{
    // The window is the host that shows what goes wrong: in the standard error box.
    ReportErrorsInBoxes();
    // The form is built in the language it will be shown in, switched in before any
    // control is made.
    LoadProgramLanguage();
    CreateControls();
    CreateUndoAction();

    EditExtensions->setToolTipDuration(HintShowMs);
    m_banner->setToolTipDuration(HintShowMs);
    Log = std::make_unique<ActivityLog>();
    FirstActivationDone = false;
    IsProcessing = false;
    m_session = new CleanupSession(*this, this);
    connect(m_session, &CleanupSession::phaseChanged, this, &TForm1::OnPhaseChanged);
    connect(m_session, &CleanupSession::closeRequested, this, [this] { close(); });

    RunTrapped([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::CreateControls()
{
    // The icon is compiled into a static library: its resources are registered by hand.
    Q_INIT_RESOURCE(resources);
    InstallAccessibility();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(LoadStr(sWindowCaption));
    setFont(FormFont(15));
    setWindowIcon(QIcon(QStringLiteral(":/mrgt/mrgt.png")));

    // (1) The conditions: the keep list, the small-image option and its thresholds, the
    // trash and the log file.
    auto* conditions = Make<QGroupBox>(this, "GroupBox1", sConditionsTitle);
    auto* keepListTitle = Make<QLabel>(conditions, "Label1", sKeepListTitle);
    EditExtensions = Make<QLineEdit>(conditions, "EditExtensions", sKeepListDefault);
    EditExtensions->setToolTip(LoadStr(sKeepListHint));
    EditExtensions->setInputMethodHints(Qt::ImhPreferLatin);
    EditExtensions->setValidator(new KeepListValidator(EditExtensions));
    EditExtensions->setMinimumWidth(Px(200));
    keepListTitle->setBuddy(EditExtensions);
    CheckBoxDeleteSmallImage = Make<QCheckBox>(conditions, "CheckBoxDeleteSmallImage", sDeleteSmallImageOption);
    CheckBoxDeleteSmallImage->setChecked(false);
    auto* formats = Make<QLabel>(conditions, "Label2", sImageFormats);
    auto* thresholdTitle = Make<QLabel>(conditions, "Label3", sThresholdTitle);
    auto* widthLabel = Make<QLabel>(conditions, "Label4", sWidthLabel);
    EditWidth = Make<QLineEdit>(conditions, "EditWidth", sWidthDefault);
    auto* widthUnit = Make<QLabel>(conditions, "Label5", sWidthUnit);
    auto* heightLabel = Make<QLabel>(conditions, "Label6", sHeightLabel);
    EditHeight = Make<QLineEdit>(conditions, "EditHeight", sHeightDefault);
    auto* heightUnit = Make<QLabel>(conditions, "Label7", sHeightUnit);
    widthLabel->setBuddy(EditWidth);
    heightLabel->setBuddy(EditHeight);
    CheckBoxUseRecycleBin = Make<QCheckBox>(conditions, "CheckBoxUseRecycleBin", sUseTrashOption);
    CheckBoxUseRecycleBin->setChecked(true);
    CheckBoxEnableLog = Make<QCheckBox>(conditions, "CheckBoxEnableLog", sEnableLogOption);
    CheckBoxEnableLog->setChecked(true);

    // Five rows: the keep list beside its title, the small-image option, its formats, the
    // thresholds side by side, the trash and the log file.
    for (QLineEdit* edit : {EditWidth, EditHeight}) {
        edit->setFixedWidth(Px(96));
        edit->setValidator(new DigitsValidator(edit));
    }
    auto* keepList = new QHBoxLayout;
    keepList->addWidget(keepListTitle);
    keepList->addWidget(EditExtensions, 1);
    auto* thresholds = Row(43, {thresholdTitle, widthLabel, EditWidth, widthUnit, heightLabel, EditHeight, heightUnit});
    thresholds->setSpacing(Px(6));
    thresholds->insertSpacing(5, Px(10)); // apart from the width's unit

    auto* conditionsLayout = new QVBoxLayout(conditions);
    Compact(conditionsLayout);
    conditionsLayout->addLayout(keepList);
    conditionsLayout->addWidget(CheckBoxDeleteSmallImage);
    conditionsLayout->addLayout(Row(25, {formats}));
    conditionsLayout->addLayout(thresholds);
    auto* options = Row(0, {CheckBoxUseRecycleBin, CheckBoxEnableLog});
    options->insertSpacing(1, Px(24));
    conditionsLayout->addLayout(options);

    // (2) The folders: dropped, or chosen through the red link.
    auto* folders = Make<QGroupBox>(this, "GroupBox2", sFoldersTitle);
    auto* dropHint = Make<LinkLabel>(folders, "Label10", sDropHint);
    QFont dropFont = FormFont(15);
    dropFont.setUnderline(true);
    dropHint->setFont(dropFont);
    QPalette red = dropHint->palette();
    red.setColor(QPalette::WindowText, LinkRed);
    dropHint->setPalette(red);
    connect(dropHint, &LinkLabel::activated, this, [this] { RunTrapped([this] { Label10Click(); }); });
    auto* iconDropHint = Make<QLabel>(folders, "Label11", sIconDropHint);
    auto* foldersLayout = new QHBoxLayout(folders);
    Compact(foldersLayout);
    foldersLayout->setContentsMargins(Px(36), Px(4), Px(10), Px(6));
    foldersLayout->addWidget(dropHint);
    foldersLayout->addWidget(iconDropHint);
    foldersLayout->addStretch(1);

    // (3) The results: the log, which takes whatever room the window has to spare.
    auto* results = Make<QGroupBox>(this, "GroupBox3", sResultsTitle);
    MemoLog = Make<LogMemo>(results, "MemoLog"); // read-only, no wrap
    MemoLog->SetModel(new LineListModel(MemoLog));
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setAttribute(Qt::WA_InputMethodEnabled, false);
    MemoLog->setFocusPolicy(Qt::StrongFocus);
    // Three lines at least, under the horizontal scroll bar.
    MemoLog->setMinimumHeight(3 * MemoLog->fontMetrics().lineSpacing() + MemoLog->horizontalScrollBar()->sizeHint().height()
                              + 2 * MemoLog->frameWidth() + 2);
    auto* resultsLayout = new QVBoxLayout(results);
    Compact(resultsLayout);
    resultsLayout->addWidget(MemoLog);

    ProgressBar = Make<QProgressBar>(this, "ProgressBar");
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setFixedHeight(Px(23));
    QSizePolicy keepsRoom = ProgressBar->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true); // nothing moves when a run shows it
    ProgressBar->setSizePolicy(keepsRoom);
    ProgressBar->hide();
    StopButton = Make<QPushButton>(this, "StopButton", sStopButton);
    StopButton->setToolTip(LoadStr(sStopHint));
    StopButton->setFixedHeight(Px(26));
    connect(StopButton, &QPushButton::clicked, this, [this] { RunTrapped([this] { AskToStop(); }); });
    ProgressFolder = Make<QLabel>(this, "ProgressFolder");
    ProgressFolder->setTextFormat(Qt::PlainText);
    ProgressFolder->setMinimumWidth(Px(100));
    ProgressFolder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long path never widens the window
    ProgressWaiting = Make<QLabel>(this, "ProgressWaiting");
    ProgressWaiting->setTextFormat(Qt::PlainText);
    ProgressWaiting->setToolTipDuration(HintShowMs);
    for (QWidget* control : {static_cast<QWidget*>(StopButton), static_cast<QWidget*>(ProgressFolder),
                             static_cast<QWidget*>(ProgressWaiting)}) {
        QSizePolicy policy = control->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        control->setSizePolicy(policy);
        control->hide();
    }

    m_banner = Make<LinkLabel>(this, "RichEdit1", sBannerPlaceholder);
    QFont bannerFont = FormFont(16);
    bannerFont.setBold(true);
    bannerFont.setUnderline(true);
    m_banner->setFont(bannerFont);
    m_banner->setWordWrap(true);
    m_banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_banner->setTextFormat(Qt::PlainText);
    // A line at least (more where it wraps), the form's height when there is room.
    m_banner->setMinimumHeight(QFontMetrics(bannerFont).lineSpacing() + 4);
    m_banner->setMaximumHeight(Px(92));
    m_banner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    RichEdit1MouseLeave(); // blue until the pointer is over it
    m_banner->installEventFilter(this);
    connect(static_cast<LinkLabel*>(m_banner), &LinkLabel::activated, this,
            [this] { RunTrapped([this] { RichEdit1Click(); }); });

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(Px(9), Px(9), Px(9), Px(6));
    form->setSpacing(Px(4));
    form->addWidget(conditions);
    form->addWidget(folders);
    form->addWidget(results, 1);
    // One row: the folder at hand and the folders waiting, the bar, the stop button; a row
    // of its own for the labels would not leave the window room on a small screen at scale 2.
    auto* progress = new QHBoxLayout;
    progress->addWidget(ProgressFolder, 1);
    progress->addWidget(ProgressWaiting);
    progress->addWidget(ProgressBar, 2);
    progress->addWidget(StopButton);
    form->addLayout(progress);
    form->addWidget(m_banner);

    // Resizable, never smaller than what shows every control; the form's own size when
    // the screen has room for it (see FitToScreen).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(form->minimumSize());
    resize(FormSize().expandedTo(minimumSize()));

    // What a screen reader says of each control, and the focus shown on every one.
    const struct {
        QWidget* widget;
        QString name;
        QString description;
    } spoken[] = {
        {EditExtensions, LoadStr(sKeepListTitle), LoadStr(sKeepListHint)},
        {EditWidth, LoadStr(sThresholdTitle) + QLatin1Char(' ') + LoadStr(sWidthLabel), LoadStr(sWidthUnit)},
        {EditHeight, LoadStr(sThresholdTitle) + QLatin1Char(' ') + LoadStr(sHeightLabel), LoadStr(sHeightUnit)},
        {dropHint, LoadStr(sDropHint), LoadStr(sIconDropHint)},
        {MemoLog, LoadStr(sResultsTitle), QString()},
        {ProgressBar, LoadStr(sProgressName), QString()},
        {StopButton, LoadStr(sStopButton), LoadStr(sStopHint)},
    };
    for (const auto& [widget, name, description] : spoken) {
        widget->setAccessibleName(name);
        widget->setAccessibleDescription(description);
    }
    // The log draws no focus of its own (the links draw theirs): a frame goes round it. The
    // focus also moves while the window is being destroyed, when it is no TForm1 any more:
    // the handler holds a guarded pointer to the log, not the window.
    auto* focusFrame = new QFocusFrame(this);
    focusFrame->setObjectName(QStringLiteral("FocusFrame"));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, focusFrame,
                [log = QPointer<QWidget>(MemoLog), focusFrame](QWidget*, QWidget* now) {
                    focusFrame->setWidget(now == log ? log : nullptr);
                });

    // Only typed characters are filtered; the boxes take digits, so no input method.
    for (QLineEdit* edit : {EditWidth, EditHeight}) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(this);
    }

    setTabOrder(EditExtensions, CheckBoxDeleteSmallImage);
    setTabOrder(CheckBoxDeleteSmallImage, EditWidth);
    setTabOrder(EditWidth, EditHeight);
    setTabOrder(EditHeight, CheckBoxUseRecycleBin);
    setTabOrder(CheckBoxUseRecycleBin, CheckBoxEnableLog);
    setTabOrder(CheckBoxEnableLog, dropHint);
    setTabOrder(dropHint, MemoLog);
    setTabOrder(MemoLog, StopButton);
    setTabOrder(StopButton, m_banner);

    if (auto* guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(guiApp, &QGuiApplication::commitDataRequest, this, &TForm1::OnCommitDataRequest);

    // Esc stops a run or an undo (after asking) or cancels a preview, whichever control has
    // the focus, as the stop button does.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stop->setContext(Qt::WindowShortcut);
    connect(stop, &QShortcut::activated, this, [this] { RunTrapped([this] { AskToStop(); }); });
}

void TForm1::FormCreate()
{
    setAcceptDrops(true);
    LoadSettings();
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    if (!IsProcessing)
        return;
    CanClose = false;
    Dialogs::MessageBox(LoadStr(sBusyText), LoadStr(sBusyCaption), Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
}

void TForm1::FormClose()
{
    SaveSettings();
}

void TForm1::FormDestroy()
{
    Log.reset();
}

bool TForm1::QueryEndSession()
{
    bool canClose = true;
    FormCloseQuery(canClose);
    return canClose;
}

void TForm1::OnCommitDataRequest(QSessionManager& manager)
{
    if (!IsProcessing)
        return;
    if (manager.allowsInteraction()) {
        RunTrapped([this] { QueryEndSession(); });
        manager.release();
    }
    manager.cancel();
}

void TForm1::KeyFilter(QChar& Key)
{
    if (Key == QChar(0x08) || (Key >= QLatin1Char('0') && Key <= QLatin1Char('9')))
        return;
    Dialogs::Beep();
    Key = QChar(0);
}

void TForm1::EditWidthKeyPress(QChar& Key)
{
    KeyFilter(Key);
}

void TForm1::EditHeightKeyPress(QChar& Key)
{
    KeyFilter(Key);
}

void TForm1::SetBusyState(bool busy)
{
    IsProcessing = busy;
    SetSettingsEnabled(!busy);
    ShowProgressControls(busy);
}

// The six setting controls, in their order: disabled while a run (or its preview) uses them.
// The undo of the last trash run waits as well.
void TForm1::SetSettingsEnabled(bool enabled)
{
    for (QWidget* control : {static_cast<QWidget*>(EditExtensions), static_cast<QWidget*>(CheckBoxDeleteSmallImage),
                             static_cast<QWidget*>(EditWidth), static_cast<QWidget*>(EditHeight),
                             static_cast<QWidget*>(CheckBoxUseRecycleBin), static_cast<QWidget*>(CheckBoxEnableLog)})
        control->setEnabled(enabled);
    UndoAction->setEnabled(enabled);
    UndoEarlierAction->setEnabled(enabled);
}

// The default banner shows at once; a line downloaded in the background takes its place
// when it comes.
void TForm1::FormShow()
{
    m_sponsor.UseDefault();
    ShowBanner();
    m_sponsor.LoadSponsoredLink([this] { ShowBanner(); });
}

void TForm1::ShowBanner()
{
    m_banner->setText(m_sponsor.Text());
    m_banner->setToolTip(m_sponsor.Text());
}

// raise() and activateWindow() ask the window system; a window manager that prevents focus
// stealing may only mark the window as wanting attention.
void TForm1::BringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TForm1::RichEdit1MouseEnter()
{
    SetBannerColour(m_banner, Qt::red);
}

void TForm1::RichEdit1MouseLeave()
{
    SetBannerColour(m_banner, Qt::blue);
}

void TForm1::RichEdit1Click()
{
    m_sponsor.Open();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    RunTrapped([this] { FormShow(); });
    m_activatable = true; // never the first activation's work in the middle of FormShow
    // A window system without a window manager may never activate the window: ask for
    // it, and start the first activation's work from the event loop all the same.
    activateWindow();
    QTimer::singleShot(0, this, [this] { RunTrapped([this] { FormActivate(); }); });
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_activatable)
        RunTrapped([this] { FormActivate(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // During a run the close button asks whether to stop; a yes stops the run after the
    // file at hand, and the window closes once the run has ended. A preview, which removes
    // nothing, is simply cancelled.
    if (m_session->CurrentPhase() == CleanupSession::Phase::Previewing) {
        m_session->RequestStop();
    } else if (IsProcessing) {
        RunTrapped([this] { AskToStop(); });
        if (m_session->StopRequested())
            m_session->CloseWhenIdle();
        event->ignore();
        return;
    }
    bool canClose = true;
    RunTrapped([&] { FormCloseQuery(canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    // A settings file that cannot be written is reported, but never keeps the window open.
    RunTrapped([this] { FormClose(); });
    m_sponsor.Abort(); // a download never keeps the program from ending
    event->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!FileSystem::DroppedPath(url).isEmpty()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TForm1::dropEvent(QDropEvent* event)
{
    QList<QByteArray> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QByteArray path = FileSystem::DroppedPath(url);
        if (!path.isEmpty())
            paths.append(path);
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The run starts once the drop has been answered, so the drag source is not kept waiting.
    PostDrop(paths);
}

void TForm1::PostDrop(const QList<QByteArray>& paths)
{
    QTimer::singleShot(0, this, [this, paths] { RunTrapped([&] { WMDropFiles(paths); }); });
}

// The folders chosen go the way of a drop, with its confirmation.
void TForm1::Label10Click()
{
    QList<QByteArray> folders;
    for (const QString& folder : Dialogs::ChooseFolders(LoadStr(sChooseFoldersCaption)))
        folders.append(FileSystem::EncodeName(folder));
    if (!folders.isEmpty())
        PostDrop(folders);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_banner) {
        switch (event->type()) {
        case QEvent::Enter: RunTrapped([this] { RichEdit1MouseEnter(); }); break;
        case QEvent::Leave: RunTrapped([this] { RichEdit1MouseLeave(); }); break;
        default: break;
        }
        return false;
    }
    if ((watched == EditWidth || watched == EditHeight) && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        const QString typed = keyEvent->text();
        // Keys that type no character (arrows, Delete, Tab) and shortcuts (Ctrl+V, Ctrl+A)
        // are not filtered: what they bring is held to digits by the box's validator.
        const bool shortcut = (keyEvent->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            && !(keyEvent->modifiers() & Qt::AltModifier); // Ctrl+Alt types characters (AltGr)
        if (typed.isEmpty() || shortcut || key == Qt::Key_Delete || key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        QString passed;
        for (QChar ch : typed) {
            RunTrapped([&] {
                if (watched == EditWidth)
                    EditWidthKeyPress(ch);
                else
                    EditHeightKeyPress(ch);
            });
            if (ch != QChar(0))
                passed.append(ch);
        }
        if (passed == typed)
            return false;
        if (!passed.isEmpty())
            static_cast<QLineEdit*>(watched)->insert(passed);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
