#include "platform/Registry.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qel::platform {

namespace {

bool effectiveUserMayWrite(const QString& path)
{
    return faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}
} // namespace

Registry::Registry(QString storeFile) : m_storeFile(std::move(storeFile)) {}

QString Registry::unreachableReason() const
{
    struct stat info;
    if (::stat(QFile::encodeName(m_storeFile).constData(), &info) == 0 || errno == ENOENT)
        return QString();
    return qt_error_string(errno);
}

bool Registry::isWritable() const
{
    QFileInfo existing(QFileInfo(m_storeFile).absoluteFilePath());
    while (!existing.exists() && !existing.isRoot())
        existing = QFileInfo(existing.absolutePath());
    return effectiveUserMayWrite(existing.filePath());
}

} // namespace qel::platform
