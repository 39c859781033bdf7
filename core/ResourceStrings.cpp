/*
 * Finds a text by its number in three places in turn: the overrides, the active language module,
 * then the built-in table. Loading a module also installs its translator in the application and
 * takes Qt's Japanese texts out; freeing it puts them back, provided LoadToolkitTexts has loaded
 * them. The module, the toolkit texts and the overrides are shared by all calls and made on first
 * use.
 */
#include "core/ResourceStrings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

#include <limits>
#include <memory>

namespace {

// The order of the members matters: they are destroyed last to first, so the translator goes
// before the buffer it reads from.
struct ResourceModule {
    QByteArray data; // QTranslator reads from this buffer for as long as it is loaded
    QTranslator translator;
};

std::unique_ptr<ResourceModule>& ActiveModule()
{
    static std::unique_ptr<ResourceModule> module;
    return module;
}

// Qt's own Japanese texts. Qt 6 names the kinds of entries in its file dialog ("Folder",
// "Drive", "Shortcut") in the context QAbstractFileIconProvider, where its Japanese
// translations (Qt 6.4's qtbase_ja) have none: they hold them in the dialog's context, and
// are taken from there.
class ToolkitTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        QString text = QTranslator::translate(context, source, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            text = QTranslator::translate("QFileDialog", source, disambiguation, n);
            // The dialog's entry may carry another disambiguation, so the last try goes without
            // one.
            if (text.isEmpty())
                text = QTranslator::translate("QFileDialog", source, nullptr, n);
        }
        return text;
    }
};

// Qt's own texts in Japanese, the built-in language.
struct ToolkitTexts {
    ToolkitTranslator translator;
    bool loaded = false;
    bool installed = false;

    // Does nothing when the texts are not loaded or already in the wanted state, so repeated calls
    // never install the translator twice.
    void Install(bool on)
    {
        if (!loaded || installed == on)
            return;
        if (on)
            QCoreApplication::installTranslator(&translator);
        else
            QCoreApplication::removeTranslator(&translator);
        installed = on;
    }
};

ToolkitTexts& Toolkit()
{
    static ToolkitTexts texts;
    return texts;
}

QHash<int, QString>& Overrides()
{
    static QHash<int, QString> overrides;
    return overrides;
}

std::unique_ptr<ResourceModule> LoadModule(const QString& path)
{
    QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto module = std::make_unique<ResourceModule>();
    module->data = file.readAll();
    const auto* bytes = reinterpret_cast<const uchar*>(module->data.constData());
    // A file that loads but holds no translations is refused too, so it cannot replace a working
    // module.
    if (!module->translator.load(bytes, int(module->data.size())) || module->translator.isEmpty())
        return nullptr;
    return module;
}

} // namespace

QString LoadStr(int id)
{
    return LoadStr(id, -1);
}

QString LoadStr(int id, qint64 count)
{
    const auto overridden = Overrides().constFind(id);
    if (overridden != Overrides().constEnd())
        return *overridden;
    if (const auto& module = ActiveModule()) {
        // A negative count means a text without a number. A large one is capped to fit an int:
        // 3000000000 becomes 2147483647.
        const int n = count < 0 ? -1 : int(qMin<qint64>(count, std::numeric_limits<int>::max()));
        // The module's entries are keyed by the number written as text, so id 120 is looked up as
        // "120". An entry it lacks falls through to the built-in text.
        const QString translated = module->translator.translate(nullptr, QByteArray::number(id).constData(), nullptr, n);
        if (!translated.isNull())
            return translated;
    }
    return BuiltInString(id);
}

bool LoadNewResourceModule(const QString& exeName)
{
    const QFileInfo exe(exeName);
    const QString name = exe.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the file name is searched for the dot, so one in a folder's name does not count:
    // /opt/v1.2/tool gives /opt/v1.2/tool.ENU.
    const QString base = exe.path() + QLatin1Char('/') + (dot < 0 ? name : name.left(dot));

    for (const char* suffix : {".ENU", ".EN"}) {
        if (LoadResourceModule(base + QLatin1String(suffix)))
            return true;
    }
    return false;
}

bool LoadResourceModule(const QString& path)
{
    auto module = LoadModule(path);
    if (!module)
        return false;
    if (auto& old = ActiveModule())
        QCoreApplication::removeTranslator(&old->translator);
    QCoreApplication::installTranslator(&module->translator);
    // Moving the pointer leaves the new translator at its address, so the one just installed stays
    // valid. The old module is destroyed here, after its translator was removed above.
    ActiveModule() = std::move(module);
    Toolkit().Install(false);
    return true;
}

void FreeResourceModule()
{
    if (auto& module = ActiveModule()) {
        QCoreApplication::removeTranslator(&module->translator);
        module.reset();
    }
    Toolkit().Install(true);
}

void LoadToolkitTexts()
{
    ToolkitTexts& toolkit = Toolkit();
    // A failed load leaves the flag false, so the next call tries again.
    if (!toolkit.loaded)
        toolkit.loaded = toolkit.translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    toolkit.Install(!ActiveModule());
}

void SetStringOverride(int id, const QString& text)
{
    if (text.isEmpty())
        Overrides().remove(id);
    else
        Overrides().insert(id, text);
}
