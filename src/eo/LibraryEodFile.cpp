#include "eo/LibraryEodFile.h"

#include "platform/CountedString.h"
#include "platform/Guid.h"

namespace qel::eo {

using platform::CountedRead;

bool LibraryEodFile::writeHeader(QIODevice* device, const Content& content, quint64 dataLength)
{
    if (dataLength > quint64(kMaxDataSize))
        return false;
    // The length is that of the bytes that follow, so a reader always finds them all.
    return platform::WriteCountedString(device, content.guidText) &&
           platform::WriteCountedString(device, content.name) &&
           platform::WriteCountedString(device, content.textA) &&
           platform::WriteCountedString(device, content.textB) &&
           platform::writeUInt32(device, content.number) &&
           platform::writeUInt32(device, static_cast<quint32>(dataLength));
}

bool LibraryEodFile::readHeader(QIODevice* device, Content& content, quint32& dataLength)
{
    Content read;
    if (platform::ReadCountedString(device, read.guidText) != CountedRead::Ok ||
        !platform::guidFromText(read.guidText))
        return false;
    // A name with an unpaired surrogate has no text form: the database would keep it as U+FFFD, and two
    // such names would become one.
    for (QString* text : {&read.name, &read.textA, &read.textB}) {
        if (platform::ReadCountedString(device, *text) != CountedRead::Ok || !text->isValidUtf16())
            return false;
    }

    quint32 length = 0;
    if (!platform::readUInt32(device, read.number) || !platform::readUInt32(device, length))
        return false;
    // A file says how much is left; a pipe is read as far as it goes.
    if (!device->isSequential() && length > device->bytesAvailable())
        return false;

    content = std::move(read);
    dataLength = length;
    return true;
}

} // namespace qel::eo
