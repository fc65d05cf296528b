#include "platform/EolLayout.h"

#include "platform/CountedString.h"
#include "platform/Guid.h"

#include <QIODevice>

namespace qel::platform::EolLayout {

QByteArray signature()
{
    static constexpr char kBytes[kSignatureSize] = {0, 1, 2, 3, 4, 5, 6, 7};
    return QByteArray(kBytes, kSignatureSize);
}

bool write(QIODevice* out, const Content& content, bool writeNames)
{
    if (out->write(signature()) != kSignatureSize || out->write(guidToBytes(content.guid)) != kGuidSize)
        return false;
    if (!writeNames || (content.server.isEmpty() && content.database.isEmpty()))
        return true;
    return WriteCountedString(out, content.database) && WriteCountedString(out, content.server);
}

ReadStatus read(QIODevice* in, Content& content)
{
    if (in->read(kSignatureSize) != signature())
        return ReadStatus::NoSignature;
    const QByteArray guid = in->read(kGuidSize);
    if (guid.size() != kGuidSize)
        return ReadStatus::TruncatedGuid;
    Content read;
    read.guid = guidFromBytes(guid);
    if (!in->atEnd() && (ReadCountedString(in, read.database) != CountedRead::Ok ||
                         ReadCountedString(in, read.server) != CountedRead::Ok))
        return ReadStatus::TruncatedNames;
    content = read;
    return ReadStatus::Ok;
}

} // namespace qel::platform::EolLayout
