#include "Unit1.h"

#include "Application.h"
#include "ResourceStrings.h"
#include "platform/Dialogs.h"
#include "platform/Trash.h"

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
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>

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

QFont FormFont(int heightUnits120)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(Px(heightUnits120));
    return font;
}

constexpr int HintShowMs = 30000;

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
{
    LoadToolkitTexts();
    CreateControls();
    ApplyFormTexts();

    SponsoredLinkUrl.clear();
    const QString module = ProgramFolder() + QStringLiteral("MRGT.ENU");
    if (QFileInfo(module).isFile() && LoadNewResourceModule(ExeName()))
        ApplyFormTexts();
    EditExtensions->setToolTipDuration(HintShowMs);
    RichEdit1->setToolTipDuration(HintShowMs);
    LogLines = std::make_unique<QStringList>();
    FirstActivationDone = false;
    IsProcessing = false;

    RunTrapped([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::CreateControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(Px(822), Px(833));
    setFont(FormFont(15));
    setWindowIcon(QIcon(QStringLiteral(":/mrgt/mrgt.png")));

    GroupBox1 = Make<QGroupBox>(this, "GroupBox1", 9, 9, 804, 302);
    Label1 = Make<QLabel>(GroupBox1, "Label1", 23, 30, 763, 19);
    EditExtensions = Make<QLineEdit>(GroupBox1, "EditExtensions", 50, 58, 321, 28);
    EditExtensions->setInputMethodHints(Qt::ImhPreferLatin);
    CheckBoxDeleteSmallImage = Make<QCheckBox>(GroupBox1, "CheckBoxDeleteSmallImage", 23, 110, 763, 21);
    Label2 = Make<QLabel>(GroupBox1, "Label2", 48, 139, 738, 19);
    Label3 = Make<QLabel>(GroupBox1, "Label3", 66, 169, 365, 19);
    Label4 = Make<QLabel>(GroupBox1, "Label4", 453, 169, 45, 19);
    EditWidth = Make<QLineEdit>(GroupBox1, "EditWidth", 505, 165, 151, 28);
    Label5 = Make<QLabel>(GroupBox1, "Label5", 664, 169, 122, 19);
    Label6 = Make<QLabel>(GroupBox1, "Label6", 453, 201, 45, 19);
    EditHeight = Make<QLineEdit>(GroupBox1, "EditHeight", 505, 198, 151, 28);
    Label7 = Make<QLabel>(GroupBox1, "Label7", 664, 201, 122, 19);
    CheckBoxUseRecycleBin = Make<QCheckBox>(GroupBox1, "CheckBoxUseRecycleBin", 23, 240, 763, 21);
    CheckBoxEnableLog = Make<QCheckBox>(GroupBox1, "CheckBoxEnableLog", 23, 269, 763, 20);

    GroupBox2 = Make<QGroupBox>(this, "GroupBox2", 10, 319, 803, 72);
    Label10 = Make<QLabel>(GroupBox2, "Label10", 46, 30, 343, 19);
    QFont dropFont = FormFont(15);
    dropFont.setUnderline(true);
    Label10->setFont(dropFont);
    QPalette red = Label10->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label10->setPalette(red);
    Label11 = Make<QLabel>(GroupBox2, "Label11", 396, 30, 389, 19);

    GroupBox3 = Make<QGroupBox>(this, "GroupBox3", 10, 399, 804, 291);
    MemoLog = Make<QPlainTextEdit>(GroupBox3, "MemoLog", 20, 28, 766, 241);
    MemoLog->setReadOnly(true);
    MemoLog->setUndoRedoEnabled(false); // a log that only grows needs no undo history
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setAttribute(Qt::WA_InputMethodEnabled, false);
    MemoLog->setFocusPolicy(Qt::StrongFocus);

    ProgressBar = Make<QProgressBar>(this, "ProgressBar", 10, 698, 804, 23);
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->hide();

    RichEdit1 = Make<QLabel>(this, "RichEdit1", 10, 729, 804, 92);
    QFont bannerFont = FormFont(16);
    bannerFont.setBold(true);
    bannerFont.setUnderline(true);
    RichEdit1->setFont(bannerFont);
    RichEdit1->setCursor(Qt::PointingHandCursor);
    RichEdit1->setWordWrap(true);
    RichEdit1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    RichEdit1->setTextFormat(Qt::PlainText);
    RichEdit1->setFocusPolicy(Qt::StrongFocus);
    RichEdit1MouseLeave(); // blue until the pointer is over it
    RichEdit1->installEventFilter(this);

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
    setTabOrder(CheckBoxEnableLog, MemoLog);
    setTabOrder(MemoLog, RichEdit1);

    if (auto* guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(guiApp, &QGuiApplication::commitDataRequest, this, &TForm1::OnCommitDataRequest);
}

// The form's texts and defaults, read afresh from the active language module.
void TForm1::ApplyFormTexts()
{
    setWindowTitle(LoadStr(sFormCaption));
    GroupBox1->setTitle(LoadStr(sGroupBox1));
    Label1->setText(LoadStr(sLabel1));
    EditExtensions->setText(LoadStr(sEditExtensions));
    EditExtensions->setToolTip(LoadStr(sEditExtensionsHint));
    CheckBoxDeleteSmallImage->setText(LoadStr(sCheckBoxDeleteSmallImage));
    CheckBoxDeleteSmallImage->setChecked(false);
    Label2->setText(LoadStr(sLabel2));
    Label3->setText(LoadStr(sLabel3));
    Label4->setText(LoadStr(sLabel4));
    EditWidth->setText(LoadStr(sEditWidth));
    Label5->setText(LoadStr(sLabel5));
    Label6->setText(LoadStr(sLabel6));
    EditHeight->setText(LoadStr(sEditHeight));
    Label7->setText(LoadStr(sLabel7));
    CheckBoxUseRecycleBin->setText(LoadStr(sCheckBoxUseRecycleBin));
    CheckBoxUseRecycleBin->setChecked(true);
    CheckBoxEnableLog->setText(LoadStr(sCheckBoxEnableLog));
    CheckBoxEnableLog->setChecked(true);
    GroupBox2->setTitle(LoadStr(sGroupBox2));
    Label10->setText(LoadStr(sLabel10));
    Label11->setText(LoadStr(sLabel11));
    GroupBox3->setTitle(LoadStr(sGroupBox3));
    RichEdit1->setText(LoadStr(sRichEdit1));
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
    Dialogs::MessageBox(LoadStr(sBusyText), LoadStr(sBusyCaption), Dialogs::MB_OK | Dialogs::MB_ICONWARNING);
}

void TForm1::FormClose()
{
    SaveSettings();
}

void TForm1::FormDestroy()
{
    LogLines.reset();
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
    for (QWidget* control : {static_cast<QWidget*>(EditExtensions), static_cast<QWidget*>(CheckBoxDeleteSmallImage),
                             static_cast<QWidget*>(EditWidth), static_cast<QWidget*>(EditHeight),
                             static_cast<QWidget*>(CheckBoxUseRecycleBin), static_cast<QWidget*>(CheckBoxEnableLog)})
        control->setEnabled(!busy);
    ProgressBar->setVisible(busy);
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
    bool canClose = true;
    RunTrapped([&] { FormCloseQuery(canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    // A settings file that cannot be written is reported, but never keeps the window open.
    RunTrapped([this] { FormClose(); });
    event->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TForm1::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The run starts once the drop has been answered, so the drag source is not kept waiting.
    QTimer::singleShot(0, this, [this, paths] { RunTrapped([&] { WMDropFiles(paths); }); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RichEdit1) {
        switch (event->type()) {
        case QEvent::Enter: RunTrapped([this] { RichEdit1MouseEnter(); }); break;
        case QEvent::Leave: RunTrapped([this] { RichEdit1MouseLeave(); }); break;
        case QEvent::MouseButtonRelease: {
            // A click is the left button released over the banner, as on a button.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && RichEdit1->rect().contains(mouse->position().toPoint()))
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
