#include "platform/FolderSync.h"

#include "platform/FileName.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qel::platform {

FolderSync::FolderSync(const QString& folder) : m_folder(folder.isEmpty() ? QStringLiteral(".") : folder)
{
    // syncfs reports the write errors of the file system that came after this descriptor was opened.
    m_fd = ::open(encodeFileName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_unreadable = m_fd < 0 && errno == EACCES;
    if (m_fd < 0 && !m_unreadable)
        fail("cannot open the folder");
}

FolderSync::~FolderSync()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderSync::sync()
{
    // A folder that may be written but not read cannot be opened: the whole system is synced
    // instead, which reports no errors.
    if (m_unreadable) {
        ::sync();
        return true;
    }
    if (m_fd < 0)
        return false;
    return ::syncfs(m_fd) == 0 || fail("cannot save on disk what was written to the folder");
}

bool FolderSync::fail(const char* step)
{
    m_error = QStringLiteral("%1 %2: %3")
                  .arg(QString::fromLatin1(step), m_folder, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace qel::platform
