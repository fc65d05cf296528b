#include "components/objectmodel/EolReference.h"

#include "platform/EolLayout.h"
#include "platform/FileName.h"

#include <QFile>

namespace qel::objectmodel {

XoOutcome EolReference::read(const QString& path, EolReference& reference)
{
    QFile file;
    if (!platform::openForReading(path, file))
        return XoOutcome::failure(
            XoNotFound,
            QStringLiteral("Cannot open the EO type library file %1: %2").arg(path, file.errorString()));
    platform::EolLayout::Content content;
    switch (platform::EolLayout::read(&file, content)) {
    case platform::EolLayout::ReadStatus::NoSignature:
        return XoOutcome::failure(XoMalformedData,
                                  QStringLiteral("%1 is not an EO type library file").arg(path));
    case platform::EolLayout::ReadStatus::TruncatedGuid:
        return XoOutcome::failure(
            XoMalformedData, QStringLiteral("The EO type library file %1 ends inside its GUID").arg(path));
    case platform::EolLayout::ReadStatus::TruncatedNames:
        return XoOutcome::failure(
            XoMalformedData,
            QStringLiteral("The names in the EO type library file %1 are truncated").arg(path));
    case platform::EolLayout::ReadStatus::Ok:
        break;
    }
    reference = {content.guid, content.database, content.server};
    return {};
}

} // namespace qel::objectmodel
