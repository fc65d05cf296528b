#include "components/objectmodel/EolReference.h"

#include "platform/CountedString.h"
#include "platform/Guid.h"

#include <QFile>

namespace qel::objectmodel {

namespace {

const QByteArray kSignature = QByteArray::fromHex("0001020304050607");
constexpr qint64 kGuidSize = 16;

} // namespace

XoResult EolReference::read(const QString& path, EolReference& reference, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open the EO type library file %1: %2").arg(path, file.errorString());
        return XoNotFound;
    }
    if (file.read(kSignature.size()) != kSignature) {
        error = QStringLiteral("%1 is not an EO type library file").arg(path);
        return XoMalformedData;
    }
    const QByteArray guid = file.read(kGuidSize);
    if (guid.size() != kGuidSize) {
        error = QStringLiteral("The EO type library file %1 ends inside its GUID").arg(path);
        return XoMalformedData;
    }
    EolReference read;
    read.guid = platform::guidFromBytes(guid);
    if (!file.atEnd()) {
        if (platform::ReadCountedString(&file, read.database) != platform::CountedRead::Ok ||
            platform::ReadCountedString(&file, read.server) != platform::CountedRead::Ok) {
            error = QStringLiteral("The names in the EO type library file %1 are truncated").arg(path);
            return XoMalformedData;
        }
    }
    reference = read;
    return XoOk;
}

} // namespace qel::objectmodel
