#include "core/FileKinds.h"

#include "core/StringTable.h"

namespace {

QStringList Words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct KindRow {
    int nameId;
    const char* name; // built in, UTF-8
    const char* extensions;
};

// Photo tools and file managers warn before these go; so does the confirmation.
constexpr KindRow KindTable[] = {
    {sKindRaw, "RAW 画像", "cr2 cr3 nef nrw arw srf sr2 dng orf rw2 raf pef srw x3f 3fr iiq rwl erf kdc mos mrw"},
    // What phones and cameras save photos as: only those not kept go, so only those are named.
    {sKindOtherPhotos, "他の形式の写真", "heic heif hif avif jxl jpg jpeg jpe jfif webp"},
    // Edits and ratings beside the photos (.aae: the iPhone's), and the catalogs that hold them.
    {sKindSidecar, "サイドカーとカタログ", "xmp aae lrcat lrdata pp3 dop cos"},
    {sKindMaster, "編集用マスター", "psd psb tif tiff xcf kra afphoto"},
    {sKindVideo, "動画", "mp4 mov m4v mts m2ts avi mkv 3gp"},
    {sKindDocument, "文書", "pdf doc docx odt xls xlsx ods"},
};

} // namespace

const QList<QStringList>& ExtensionAliases()
{
    static const QList<QStringList> aliases = {
        Words("jpg jpeg jpe jfif"),
        Words("tif tiff"),
        Words("heic heif"),
        Words("htm html"),
    };
    return aliases;
}

QStringList AliasesOf(const QString& extension)
{
    for (const QStringList& group : ExtensionAliases()) {
        if (group.contains(extension)) {
            QStringList others = group;
            others.removeAll(extension);
            return others;
        }
    }
    return {};
}

const QList<ValuableKind>& ValuableKinds()
{
    static const QList<ValuableKind> kinds = [] {
        QList<ValuableKind> list;
        for (const KindRow& row : KindTable)
            list.append({row.nameId, Words(row.extensions)});
        return list;
    }();
    return kinds;
}

const ValuableKind* ValuableKindOf(const QString& extension)
{
    for (const ValuableKind& kind : ValuableKinds()) {
        if (kind.extensions.contains(extension))
            return &kind;
    }
    return nullptr;
}

QString BuiltInKindName(int id)
{
    for (const KindRow& row : KindTable) {
        if (row.nameId == id)
            return QString::fromUtf8(row.name);
    }
    return QString();
}

QList<int> KindNameIds()
{
    QList<int> ids;
    for (const KindRow& row : KindTable)
        ids.append(row.nameId);
    return ids;
}
