#include "SqlitePageDamage.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace qel::test {

namespace {
constexpr qint64 kPageSizeOffset = 16; // big-endian 16-bit; 1 stands for 65536
constexpr qint64 kLargestPageMark = 1;
constexpr qint64 kLargestPageSize = 65536;
constexpr qint64 kMinimumPages = 3;
constexpr char kGarbage = '\xA5';
} // namespace

void damageMiddlePage(const QString& databaseFile)
{
    QFile file(databaseFile);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << databaseFile.toStdString();
    ASSERT_TRUE(file.seek(kPageSizeOffset));
    const QByteArray sizeBytes = file.read(2);
    ASSERT_EQ(sizeBytes.size(), 2);
    qint64 pageSize = qFromBigEndian<quint16>(sizeBytes.constData());
    if (pageSize == kLargestPageMark)
        pageSize = kLargestPageSize;
    const qint64 pages = file.size() / pageSize;
    ASSERT_GE(pages, kMinimumPages) << databaseFile.toStdString();
    ASSERT_TRUE(file.seek((pages / 2) * pageSize));
    ASSERT_EQ(file.write(QByteArray(pageSize, kGarbage)), pageSize);
}

} // namespace qel::test
