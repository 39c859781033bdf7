#include "app/Unit1.h"

#include "app/LinkLabel.h"
#include "app/LogMemo.h"
#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "log/LineListModel.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QSessionManager>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <type_traits>

namespace {

// The form is laid out in units of 120 pixels per inch; Qt's logical pixels are 96 per
// inch, and Qt's high-DPI scaling does the rest.
int Px(int units120)
{
    return qRound(units120 * 0.8);
}

void Place(QWidget* widget, int left, int top, int width, int height)
{
    const int x = Px(left);
    const int y = Px(top);
    widget->setGeometry(x, y, Px(left + width) - x, Px(top + height) - y);
}

template <typename T>
T* Make(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    Place(widget, left, top, width, height);
    return widget;
}

// A control with a text of the form: a label, check box, edit box or group box.
template <typename T>
T* Make(QWidget* parent, const char* name, int left, int top, int width, int height, StringId text)
{
    T* widget = Make<T>(parent, name, left, top, width, height);
    if constexpr (std::is_same_v<T, QGroupBox>)
        widget->setTitle(LoadStr(text));
    else
        widget->setText(LoadStr(text));
    return widget;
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

// A file: URL of this machine (no host, or "localhost").
bool IsLocal(const QUrl& url)
{
    return url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
}

// The path of a file: URL as the file system's bytes: percent-decoded to bytes, never to
// text, so a name that is not UTF-8 arrives as it is.
QByteArray LocalPath(const QUrl& url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

void SetBannerColour(QLabel* banner, Qt::GlobalColor colour)
{
    QPalette palette = banner->palette();
    palette.setColor(QPalette::WindowText, colour);
    banner->setPalette(palette);
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
{
    // The form is built in the language it will be shown in: the English module, when it
    // lies next to the program (or, installed, for a user whose language is not
    // Japanese), is switched in before any control is made.
    LoadToolkitTexts();
    const QString module = ProgramFolder() + QStringLiteral("MRGT.ENU");
    if (QFileInfo(module).isFile())
        LoadNewResourceModule(ExeName());
    else if (!CurrentProgramFiles().englishModule.isEmpty())
        LoadResourceModule(CurrentProgramFiles().englishModule);
    CreateControls();
    CreateUndoAction();

    EditExtensions->setToolTipDuration(HintShowMs);
    m_banner->setToolTipDuration(HintShowMs);
    Log = std::make_unique<ActivityLog>();
    FirstActivationDone = false;
    IsProcessing = false;
    m_session = new CleanupSession(*this, this);
    connect(m_session, &CleanupSession::phaseChanged, this, &TForm1::OnPhaseChanged);
    connect(m_session, &CleanupSession::progressStarted, this, &TForm1::ProgressStart);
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
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(LoadStr(sWindowCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(Px(822), Px(833));
    setFont(FormFont(15));
    setWindowIcon(QIcon(QStringLiteral(":/mrgt/mrgt.png")));

    auto* conditions = Make<QGroupBox>(this, "GroupBox1", 9, 9, 804, 302, sConditionsTitle);
    Make<QLabel>(conditions, "Label1", 23, 30, 763, 19, sKeepListTitle);
    EditExtensions = Make<QLineEdit>(conditions, "EditExtensions", 50, 58, 321, 28, sKeepListDefault);
    EditExtensions->setToolTip(LoadStr(sKeepListHint));
    EditExtensions->setInputMethodHints(Qt::ImhPreferLatin);
    CheckBoxDeleteSmallImage
        = Make<QCheckBox>(conditions, "CheckBoxDeleteSmallImage", 23, 110, 763, 21, sDeleteSmallImageOption);
    CheckBoxDeleteSmallImage->setChecked(false);
    Make<QLabel>(conditions, "Label2", 48, 139, 738, 19, sImageFormats);
    Make<QLabel>(conditions, "Label3", 66, 169, 365, 19, sThresholdTitle);
    Make<QLabel>(conditions, "Label4", 453, 169, 45, 19, sWidthLabel);
    EditWidth = Make<QLineEdit>(conditions, "EditWidth", 505, 165, 151, 28, sWidthDefault);
    Make<QLabel>(conditions, "Label5", 664, 169, 122, 19, sWidthUnit);
    Make<QLabel>(conditions, "Label6", 453, 201, 45, 19, sHeightLabel);
    EditHeight = Make<QLineEdit>(conditions, "EditHeight", 505, 198, 151, 28, sHeightDefault);
    Make<QLabel>(conditions, "Label7", 664, 201, 122, 19, sHeightUnit);
    CheckBoxUseRecycleBin = Make<QCheckBox>(conditions, "CheckBoxUseRecycleBin", 23, 240, 763, 21, sUseTrashOption);
    CheckBoxUseRecycleBin->setChecked(true);
    CheckBoxEnableLog = Make<QCheckBox>(conditions, "CheckBoxEnableLog", 23, 269, 763, 20, sEnableLogOption);
    CheckBoxEnableLog->setChecked(true);

    auto* folders = Make<QGroupBox>(this, "GroupBox2", 10, 319, 803, 72, sFoldersTitle);
    // The drop hint is a link too: it opens the folder chooser.
    auto* dropHint = Make<LinkLabel>(folders, "Label10", 46, 30, 343, 19, sDropHint);
    QFont dropFont = FormFont(15);
    dropFont.setUnderline(true);
    dropHint->setFont(dropFont);
    QPalette red = dropHint->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    dropHint->setPalette(red);
    connect(dropHint, &LinkLabel::activated, this, [this] { RunTrapped([this] { Label10Click(); }); });
    Make<QLabel>(folders, "Label11", 396, 30, 389, 19, sIconDropHint);

    auto* results = Make<QGroupBox>(this, "GroupBox3", 10, 399, 804, 291, sResultsTitle);
    MemoLog = Make<LogMemo>(results, "MemoLog", 20, 28, 766, 241); // read-only, no wrap
    MemoLog->SetModel(new LineListModel(MemoLog));
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setAttribute(Qt::WA_InputMethodEnabled, false);
    MemoLog->setFocusPolicy(Qt::StrongFocus);

    ProgressBar = Make<QProgressBar>(this, "ProgressBar", 10, 698, 804, 23);
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->hide();

    m_banner = Make<QLabel>(this, "RichEdit1", 10, 729, 804, 92, sBannerPlaceholder);
    QFont bannerFont = FormFont(16);
    bannerFont.setBold(true);
    bannerFont.setUnderline(true);
    m_banner->setFont(bannerFont);
    m_banner->setCursor(Qt::PointingHandCursor);
    m_banner->setWordWrap(true);
    m_banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setFocusPolicy(Qt::StrongFocus);
    RichEdit1MouseLeave(); // blue until the pointer is over it
    m_banner->installEventFilter(this);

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
    setTabOrder(MemoLog, m_banner);

    if (auto* guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(guiApp, &QGuiApplication::commitDataRequest, this, &TForm1::OnCommitDataRequest);

    // Esc stops a run (after asking) or cancels its preview, whichever control has the focus.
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
    ProgressBar->setVisible(busy);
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
        if (IsLocal(url)) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TForm1::dropEvent(QDropEvent* event)
{
    QList<QByteArray> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (IsLocal(url))
            paths.append(LocalPath(url));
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
        folders.append(QFile::encodeName(folder));
    if (!folders.isEmpty())
        PostDrop(folders);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_banner) {
        switch (event->type()) {
        case QEvent::Enter: RunTrapped([this] { RichEdit1MouseEnter(); }); break;
        case QEvent::Leave: RunTrapped([this] { RichEdit1MouseLeave(); }); break;
        case QEvent::MouseButtonRelease: {
            // A click is the left button released over the banner, as on a button.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && m_banner->rect().contains(mouse->position().toPoint()))
                RunTrapped([this] { RichEdit1Click(); });
            break;
        }
        default: break;
        }
        return false;
    }
    if ((watched == EditWidth || watched == EditHeight) && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        const QString typed = keyEvent->text();
        // Keys that type no character (arrows, Delete, Tab, shortcuts) are not filtered.
        if (typed.isEmpty() || key == Qt::Key_Delete || key == Qt::Key_Tab || key == Qt::Key_Backtab)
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
