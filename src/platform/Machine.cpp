#include "platform/Machine.h"

#include <QDir>

namespace qel::platform {

namespace {
constexpr char kRegistryFile[] = "registry.db";
constexpr char kEoFolder[] = "eo";
constexpr char kSecurityFolder[] = "security";
} // namespace

Machine Machine::at(const QString& home)
{
    const QDir folder(home);
    return {Registry(folder.filePath(QString::fromLatin1(kRegistryFile))),
            folder.filePath(QString::fromLatin1(kEoFolder)),
            folder.filePath(QString::fromLatin1(kSecurityFolder))};
}

} // namespace qel::platform
