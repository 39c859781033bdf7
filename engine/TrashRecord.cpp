#include "engine/TrashRecord.h"

#include "platform/RegularFile.h"

namespace {

const QByteArray Heading("MRGT trash run\n");
constexpr qint64 FlushPeriodMs = 1000;
constexpr qsizetype FlushBytes = 1 << 20; // never much gathered, however fast files go

QByteArray Line(const TrashedEntry& entry)
{
    return entry.trashFolder.toPercentEncoding("/") + ' ' + entry.name.toPercentEncoding() + ' '
        + entry.original.toPercentEncoding("/") + '\n';
}

const QByteArray FolderMark("folder");

QByteArray FolderLine(const RemovedFolder& folder)
{
    return FolderMark + ' ' + QByteArray::number(folder.mode & 07777, 8) + ' ' + folder.path.toPercentEncoding("/")
        + '\n';
}

// The whole record, over the old one, or made anew unless onlyOverOld.
bool Replace(const QString& path, const QByteArray& bytes, QString& reason, bool onlyOverOld = false)
{
    RegularFile file;
    if (!file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::ReadWrite, reason))
        return false;
    if (file.Exists())
        return file.Replace(bytes, reason);
    return onlyOverOld || file.Create(bytes, reason);
}

} // namespace

TrashRecord::TrashRecord(QString path)
    : m_path(std::move(path))
{
}

TrashRecord::~TrashRecord() = default;

bool TrashRecord::Start(QString& reason)
{
    m_file.reset();
    m_gathered.clear();
    if (!Replace(m_path, Heading, reason))
        return false;
    auto file = std::make_unique<RegularFile>();
    if (!file->Open(m_path, RegularFile::Links::Refuse, RegularFile::Mode::Append, reason))
        return false;
    if (!file->Exists()) {
        reason = QStringLiteral("removed as soon as it was made");
        return false;
    }
    m_file = std::move(file);
    m_sinceFlush.start();
    return true;
}

bool TrashRecord::Add(const TrashedEntry& entry, QString& reason)
{
    m_gathered += Line(entry);
    if (m_gathered.size() < FlushBytes && !m_sinceFlush.hasExpired(FlushPeriodMs))
        return true;
    return Flush(reason);
}

bool TrashRecord::AddFolder(const RemovedFolder& folder, QString& reason)
{
    m_gathered += FolderLine(folder);
    if (m_gathered.size() < FlushBytes && !m_sinceFlush.hasExpired(FlushPeriodMs))
        return true;
    return Flush(reason);
}

bool TrashRecord::Flush(QString& reason)
{
    m_sinceFlush.start();
    if (m_gathered.isEmpty())
        return true;
    if (!m_file) {
        reason = QStringLiteral("not started");
        return false;
    }
    if (!m_file->Append(m_gathered, reason))
        return false;
    m_gathered.clear();
    return true;
}

bool TrashRecord::Read(const QString& path, QList<TrashedEntry>& entries, QString& reason)
{
    QList<RemovedFolder> folders;
    return Read(path, entries, folders, reason);
}

bool TrashRecord::Read(const QString& path, QList<TrashedEntry>& entries, QList<RemovedFolder>& folders,
                       QString& reason)
{
    entries.clear();
    folders.clear();
    RegularFile file;
    if (!file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::Read, reason))
        return false;
    if (!file.Exists())
        return true;
    QByteArray bytes;
    if (!file.ReadAll(bytes, reason))
        return false;
    if (bytes.isEmpty())
        return true;
    if (!bytes.startsWith(Heading)) {
        reason = QStringLiteral("not a record of a trash run");
        return false;
    }
    // A line the end of a run cut short (no line break yet) names no entry.
    const QList<QByteArray> lines = bytes.mid(Heading.size()).split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> parts = lines.at(i).split(' ');
        bool modeRead = false;
        const uint mode = parts.size() == 3 && parts.at(0) == FolderMark ? parts.at(1).toUInt(&modeRead, 8) : 0;
        if (modeRead && mode <= 07777 && parts.at(2).startsWith('/')) {
            folders.append({QByteArray::fromPercentEncoding(parts.at(2)), mode});
            continue;
        }
        // A trash folder is an absolute path: no entry line starts as a folder line does.
        if (parts.size() != 3 || parts.at(0).isEmpty() || parts.at(1).isEmpty() || parts.at(2).isEmpty()
            || parts.at(0) == FolderMark) {
            reason = QStringLiteral("line %1 is not an entry").arg(i + 2);
            entries.clear();
            folders.clear();
            return false;
        }
        entries.append({QByteArray::fromPercentEncoding(parts.at(0)), QByteArray::fromPercentEncoding(parts.at(1)),
                        QByteArray::fromPercentEncoding(parts.at(2))});
    }
    return true;
}

bool TrashRecord::Write(const QString& path, const QList<TrashedEntry>& entries, QString& reason)
{
    return Write(path, entries, {}, reason);
}

bool TrashRecord::Write(const QString& path, const QList<TrashedEntry>& entries, const QList<RemovedFolder>& folders,
                        QString& reason)
{
    QByteArray bytes = Heading;
    for (const RemovedFolder& folder : folders)
        bytes += FolderLine(folder);
    for (const TrashedEntry& entry : entries)
        bytes += Line(entry);
    return Replace(path, bytes, reason);
}

bool TrashRecord::Clear(const QString& path, QString& reason)
{
    return Replace(path, Heading, reason, true);
}
