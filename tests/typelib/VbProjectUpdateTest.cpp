#include "typelib/VbProjectUpdate.h"

#include "PrintQString.h"
#include "RecordingStatusSink.h"
#include "TempQelHome.h"
#include "platform/EolLayout.h"
#include "platform/Guid.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qel::typelib {
namespace {

const QString kNewGuid = QStringLiteral("{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}");
constexpr char kOldGuid[] = "{00000000-1111-2222-3333-444444444444}";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray reference(const char* path)
{
    return QByteArray("Reference=*\\G") + kOldGuid + "#1.0#0#" + path + "#EO Library";
}

class VbProjectUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(m_home.filePath(QStringLiteral("proj/sub")));
        const QByteArray eol =
            platform::EolLayout::signature() + platform::guidToBytes(*platform::guidFromText(kNewGuid));
        for (const char* name : {"proj/lib.eol", "proj/sub/lib.eol", "proj/lib.tlb"})
            m_home.writeFile(QString::fromLatin1(name), eol);
        m_home.writeFile(QStringLiteral("proj/short.eol"), eol.left(23));
    }

    test::TempQelHome m_home;
    qel::test::RecordingStatusSink m_status;
    VbProjectUpdate m_update{m_status};
};

TEST_F(VbProjectUpdateTest, RewritesTheGuidsOfEoTypeLibraryReferencesOnly)
{
    const QByteArray updated = kNewGuid.toLatin1();
    const struct
    {
        const char* name;
        QByteArray before;
        QByteArray after; // empty: unchanged
    } cases[] = {
        {"relative to the project's folder", reference("lib.eol") + "\r\n",
         reference("lib.eol").replace(kOldGuid, updated) + "\r\n"},
        {"backslashes read as slashes", reference("sub\\lib.eol") + "\n",
         reference("sub\\lib.eol").replace(kOldGuid, updated) + "\n"},
        {"short line before it", "x\n" + reference("lib.eol") + "\n",
         "x\n" + reference("lib.eol").replace(kOldGuid, updated) + "\n"},
        {"last line without its end", "Type=Exe\n" + reference("lib.eol"),
         "Type=Exe\n" + reference("lib.eol").replace(kOldGuid, updated)},
        {"missing .eol", reference("gone.eol") + "\n", {}},
        {"ordinary type library", reference("lib.tlb") + "\n", {}},
        {".eol too short for its GUID", reference("short.eol") + "\n", {}},
        {"prefix in another case", reference("lib.eol").replace("Reference", "reference") + "\n", {}},
        // Writing 38 characters here would run over the line's end into the next line.
        {"GUID field too short", "Reference=*\\G#lib.eol#x\nName=\"P\"\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_status.messages.clear();
        const QString project = m_home.writeFile(QStringLiteral("proj/p.vbp"), c.before);
        EXPECT_TRUE(m_update.UpdateProjectReferences(project));
        EXPECT_EQ(m_status.messages, QStringList{QStringLiteral("The VBP File updated")});
        EXPECT_EQ(contents(project), c.after.isEmpty() ? c.before : c.after);
    }
}

TEST_F(VbProjectUpdateTest, ABareProjectNameIsInTheCurrentDirectory)
{
    const QString project = m_home.writeFile(QStringLiteral("proj/sub/p.vbp"), reference("lib.eol"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_home.filePath(QStringLiteral("proj/sub"))));
    const bool updated = m_update.UpdateProjectReferences(QStringLiteral("p.vbp"));
    const QString after = QDir::currentPath();
    QDir::setCurrent(previous);
    EXPECT_TRUE(updated);
    EXPECT_EQ(contents(project), reference("lib.eol").replace(kOldGuid, kNewGuid.toLatin1()));
    // The update never moves the process elsewhere.
    EXPECT_EQ(after, m_home.filePath(QStringLiteral("proj/sub")));
}

TEST_F(VbProjectUpdateTest, AProjectThatCannotBeUpdatedIsLeftAlone)
{
    EXPECT_FALSE(m_update.UpdateProjectReferences(m_home.filePath(QStringLiteral("proj/missing.vbp"))));
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("proj/missing.vbp"))));
    EXPECT_EQ(m_status.messages,
              QStringList{QStringLiteral("File does not exists or has Readonly permission")});

    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    const QString project = m_home.writeFile(QStringLiteral("proj/ro.vbp"), reference("lib.eol"));
    QFile::setPermissions(project, QFileDevice::ReadOwner);
    EXPECT_FALSE(m_update.UpdateProjectReferences(project));
    EXPECT_EQ(contents(project), reference("lib.eol"));
}

} // namespace
} // namespace qel::typelib
