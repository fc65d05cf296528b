#include "components/objectmodel/EolReference.h"

#include "platform/EolLayout.h"
#include "platform/FileName.h"

#include <QFile>

namespace qel::objectmodel {

XoResult EolReference::read(const QString& path, EolReference& reference, QString& error)
{
    QFile file;
    if (!platform::openForReading(path, file)) {
        error = QStringLiteral("Cannot open the EO type library file %1: %2").arg(path, file.errorString());
        return XoNotFound;
    }
    platform::EolLayout::Content content;
    switch (platform::EolLayout::read(&file, content)) {
    case platform::EolLayout::ReadStatus::NoSignature:
        error = QStringLiteral("%1 is not an EO type library file").arg(path);
        return XoMalformedData;
    case platform::EolLayout::ReadStatus::TruncatedGuid:
        error = QStringLiteral("The EO type library file %1 ends inside its GUID").arg(path);
        return XoMalformedData;
    case platform::EolLayout::ReadStatus::TruncatedNames:
        error = QStringLiteral("The names in the EO type library file %1 are truncated").arg(path);
        return XoMalformedData;
    case platform::EolLayout::ReadStatus::Ok:
        break;
    }
    reference = {content.guid, content.database, content.server};
    return XoOk;
}

} // namespace qel::objectmodel
