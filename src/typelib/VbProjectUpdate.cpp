#include "typelib/VbProjectUpdate.h"

#include "platform/AtomicFile.h"
#include "platform/EolLayout.h"
#include "platform/FileName.h"
#include "platform/Guid.h"
#include "platform/Logging.h"
#include "typelib/TypeLibRegistration.h"

#include <QDir>
#include <QFile>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace qel::typelib {

namespace {

constexpr char kReferencePrefix[] = "Reference=*\\G";
constexpr qsizetype kPrefixLength = sizeof(kReferencePrefix) - 1;
constexpr qsizetype kGuidTextLength = 38;
constexpr char kFieldSeparator = '#';
constexpr char kLineEnd = '\n';

// The folder a project's relative references start from: the part before its last separator
// (either kind), or the current directory for a bare name.
QString projectFolder(const QString& projectPath)
{
    const qsizetype separator =
        qMax(projectPath.lastIndexOf(QLatin1Char('/')), projectPath.lastIndexOf(QLatin1Char('\\')));
    if (separator < 0)
        return QDir::currentPath();
    return separator == 0 ? QStringLiteral("/") : projectPath.left(separator);
}

// The referenced file of a reference line's remainder: the field before its last '#'.
QByteArray referencedPath(const QByteArray& fields)
{
    const qsizetype last = fields.lastIndexOf(kFieldSeparator);
    if (last < 0)
        return QByteArray();
    const qsizetype previous = fields.lastIndexOf(kFieldSeparator, last - 1);
    return fields.mid(previous + 1, last - previous - 1);
}

// The GUID text of the EO type library at `path`, or nothing when it is not one or is too short.
std::optional<QByteArray> eolGuidText(const QString& path)
{
    std::unique_ptr<QFile> file;
    if (!IsEolFile(path, file) || !file)
        return std::nullopt;
    const QByteArray bytes = file->read(platform::EolLayout::kGuidSize);
    if (bytes.size() != platform::EolLayout::kGuidSize)
        return std::nullopt;
    return platform::guidToText(platform::guidFromBytes(bytes)).toLatin1();
}

// The project must be there and writable by this user before anything is read.
bool isWritableFile(const QString& path)
{
    const int fd = ::open(platform::encodeFileName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

VbProjectUpdate::VbProjectUpdate(platform::StatusSink& status) : m_status(status) {}

bool VbProjectUpdate::UpdateProjectReferences(const QString& projectPath)
{
    QFile project;
    if (!isWritableFile(projectPath) || !platform::openForReading(projectPath, project)) {
        m_status.showStatus(QString::fromLatin1(kCannotOpen));
        return false;
    }
    QByteArray text = project.readAll();
    project.close();

    const QDir folder(projectFolder(projectPath));
    bool changed = false;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(kLineEnd, start);
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(start, end - start);
        if (line.startsWith(kReferencePrefix)) {
            QString path = QString::fromLocal8Bit(referencedPath(line.mid(kPrefixLength)));
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const std::optional<QByteArray> guidText =
                path.isEmpty() ? std::nullopt : eolGuidText(folder.filePath(path));
            // Only a GUID that fits within its own line is replaced: the rest of the file never moves.
            if (guidText && line.size() >= kPrefixLength + kGuidTextLength &&
                text.mid(start + kPrefixLength, kGuidTextLength) != *guidText) {
                text.replace(start + kPrefixLength, kGuidTextLength, *guidText);
                changed = true;
            }
        }
        start = end + 1;
    }

    if (changed) {
        platform::AtomicFile out(projectPath);
        if (!out.open() || out.device()->write(text) != text.size() || !out.commit()) {
            qCWarning(lcEo) << "Cannot write" << projectPath << ":" << out.errorString();
            m_status.showStatus(QString::fromLatin1(kCannotWrite).arg(projectPath));
            return false;
        }
    }
    m_status.showStatus(QString::fromLatin1(kUpdated));
    return true;
}

} // namespace qel::typelib
