/*
 * Gets a place on another file system and gives it back. The constructor mounts a tmpfs over the
 * given folder when it can, and otherwise tries to settle on /dev/shm; m_top stays empty when
 * neither works out. The destructor reads m_own to choose between unmounting and deleting.
 */
#include "OtherMount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const QString& path) // the entry itself: a dangling link exists
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

dev_t DeviceOf(const QString& path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

} // namespace

OtherMount::OtherMount(const QString& folder)
{
    const QString uid = QString::number(getuid());
    QDir().mkpath(folder);
    if (geteuid() == 0
        && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                       QStringLiteral("mrgt-test"), folder}) == 0) {
        m_top = folder;
        m_own = true;
    } else {
        const QString shm = QStringLiteral("/dev/shm");
        // A missing /dev/shm gives dev_t(-1), which also differs from the folder's device, so the
        // writable test has to reject it. Both trash names must be free because the destructor
        // deletes them.
        if (DeviceOf(shm) != DeviceOf(folder) && QFileInfo(shm).isWritable() && !Exists(shm + "/.Trash")
            && !Exists(shm + "/.Trash-" + uid))
            m_top = shm;
    }
    if (!m_top.isEmpty())
        m_work = m_top + QStringLiteral("/mrgt-test-%1").arg(QCoreApplication::applicationPid());
}

OtherMount::~OtherMount()
{
    if (m_own) {
        if (QProcess::execute(QStringLiteral("umount"), {m_top}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_top});
    } else if (!m_top.isEmpty()) {
        const QString uid = QString::number(getuid());
        for (const QString& entry : {m_work, m_top + "/.Trash", m_top + "/.Trash-" + uid}) {
            // Removing a link first keeps removeRecursively() from emptying the folder it points
            // to.
            QFile::remove(entry); // a file or a link
            QDir(entry).removeRecursively();
        }
    }
}
