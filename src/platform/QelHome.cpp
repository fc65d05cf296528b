#include "platform/QelHome.h"

#include "platform/FileName.h"

#include <QHash>
#include <QMutex>

#include <fcntl.h>

namespace qel::platform {

namespace {
constexpr char kHomeVariable[] = "QEL_HOME";
constexpr char kDefaultHome[] = "/var/lib/qeltools";

// Qt and SQLite take file names as UTF-8 text, so a folder whose name is not UTF-8 is reached through
// a descriptor of it, held for the life of the process: /proc/self/fd/N leads there byte for byte.
QString folderByDescriptor(const QByteArray& folder)
{
    static QMutex mutex;
    static QHash<QByteArray, int> descriptors;
    const QMutexLocker lock(&mutex);
    int fd = descriptors.value(folder, -1);
    if (fd < 0) {
        fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return decodeFileName(folder); // missing: said so where it is used
        descriptors.insert(folder, fd);
    }
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

} // namespace

QString qelHome()
{
    const QByteArray home = qgetenv(kHomeVariable);
    if (home.isEmpty())
        return QString::fromLatin1(kDefaultHome);
    const QString text = QString::fromUtf8(home);
    return text.toUtf8() == home ? text : folderByDescriptor(home);
}

} // namespace qel::platform
