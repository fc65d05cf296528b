#include "LibraryRead.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <optional>

namespace qel::objectmodel::test {

XoResult readLibrary(XoDatabase& eo, QString& guidText, QString& libraryName, QString& textA, QString& textB,
                     std::uint32_t& number, QByteArray& data)
{
    QByteArray streamed;
    QBuffer buffer(&streamed);
    buffer.open(QIODevice::WriteOnly);
    std::optional<std::uint64_t> announced;
    const XoResult result =
        eo.ReadLibrary(guidText, libraryName, textA, textB, number, [&](std::uint64_t length) -> QIODevice* {
            announced = length;
            return &buffer;
        });
    if (xoSucceeded(result)) {
        EXPECT_EQ(announced, std::uint64_t(streamed.size())) << libraryName.toStdString();
        data = streamed;
    }
    return result;
}

} // namespace qel::objectmodel::test
