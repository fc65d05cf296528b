#include "security/XmlDoc.h"
#include "FileSizeLimit.h"
#include "PrintQString.h"
#include "TempQelHome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qel::security;

namespace {

XmlDoc parsed(const QByteArray& bytes)
{
    XmlDoc document(QStringLiteral("unused"));
    QString error;
    EXPECT_TRUE(document.LoadBytes(bytes, error)) << error.toStdString();
    return document;
}

QStringList childNames(XmlNode node, bool skipLeaves)
{
    QStringList names;
    XmlNode child;
    while (node.NextChild(skipLeaves, child))
        names << child.Name();
    return names;
}

TEST(XmlDocTest, RootIsCreatedOnceWithTheDocumentsName)
{
    XmlDoc document(QStringLiteral("KVTROLE"));
    EXPECT_FALSE(document.hasRoot());
    document.Root().AppendElement(QStringLiteral("KVTROLE.0"));
    EXPECT_EQ(document.Root().Name(), QStringLiteral("KVTROLE"));
    EXPECT_EQ(document.toBytes(), QByteArray("<KVTROLE><KVTROLE.0/></KVTROLE>"));
}

TEST(XmlDocTest, EmptyDocumentElementIsTheWholeFile)
{
    XmlDoc document(QStringLiteral("KVTROLE"));
    document.Root();
    XmlDoc back = parsed(document.toBytes());
    EXPECT_EQ(back.name(), QStringLiteral("KVTROLE"));
    EXPECT_TRUE(childNames(back.Root(), false).isEmpty());
}

TEST(XmlDocTest, LeavesAreColumnsAndEmptyContainers)
{
    XmlDoc document = parsed("<KVTAPPL><KVTAPPL.0><ApplID>A</ApplID><Empty/><SECGROUP/></KVTAPPL.0>"
                             "<KVTAPPL.1><SECGROUP><SECGROUP.4><GroupID>G</GroupID></SECGROUP.4></SECGROUP>"
                             "</KVTAPPL.1></KVTAPPL>");
    XmlNode root = document.Root();
    EXPECT_EQ(childNames(root, true),
              (QStringList{QStringLiteral("KVTAPPL.0"), QStringLiteral("KVTAPPL.1")}));

    XmlNode first;
    ASSERT_TRUE(root.NextChild(true, first));
    QString name, text;
    QStringList leaves;
    while (first.NextLeaf(name, text))
        leaves << name + u'=' + text;
    EXPECT_EQ(leaves, (QStringList{QStringLiteral("ApplID=A"), QStringLiteral("Empty="),
                                   QStringLiteral("SECGROUP=")}));
    EXPECT_TRUE(childNames(first, true).isEmpty());

    XmlNode second;
    ASSERT_TRUE(root.NextChild(true, second));
    EXPECT_FALSE(second.NextLeaf(name, text)) << "a container holding rows is no field";
    EXPECT_EQ(childNames(second, true), QStringList{QStringLiteral("SECGROUP")});
}

TEST(XmlDocTest, CursorsStartOverAfterTheEnd)
{
    XmlDoc document = parsed("<T><T.0><a>1</a></T.0><T.1><a>2</a></T.1></T>");
    XmlNode root = document.Root();
    EXPECT_EQ(childNames(root, true).size(), 2);
    EXPECT_EQ(childNames(root, true).size(), 2);
}

TEST(XmlDocTest, FindChildIgnoresCaseAndChildTextNeedsText)
{
    XmlDoc document = parsed("<T><T.0><applid>A1</applid><GroupID></GroupID></T.0></T>");
    XmlNode root = document.Root();
    XmlNode row;
    ASSERT_TRUE(root.NextChild(true, row));
    EXPECT_EQ(row.ChildText(QStringLiteral("ApplID")), QStringLiteral("A1"));
    EXPECT_EQ(row.ChildText(QStringLiteral("GroupID")), std::nullopt);
    EXPECT_EQ(row.ChildText(QStringLiteral("Missing")), std::nullopt);
    EXPECT_TRUE(row.FindChild(QStringLiteral("Missing")).isNull());
}

TEST(XmlDocTest, ColumnNamesBeginningWithADigitAreLeftOut)
{
    XmlDoc document(QStringLiteral("T"));
    XmlNode root = document.Root();
    EXPECT_FALSE(root.AppendTextElement(QStringLiteral("1st"), QStringLiteral("x")));
    EXPECT_TRUE(root.AppendTextElement(QStringLiteral("first"), QStringLiteral("x")));
    EXPECT_EQ(document.toBytes(), QByteArray("<T><first>x</first></T>"));
}

TEST(XmlDocTest, CopyIntoPutsLeavesBeforeNestedElementsAndKeepsTheSource)
{
    XmlDoc source = parsed("<S><S.0 kind=\"k\"><Inner><I.0><x>1</x></I.0></Inner><a>1</a><b/></S.0></S>");
    XmlDoc target(QStringLiteral("T"));
    XmlNode sourceRoot = source.Root();
    XmlNode row;
    ASSERT_TRUE(sourceRoot.NextChild(true, row));
    XmlNode targetRoot = target.Root();
    CopyInto(targetRoot, row);
    EXPECT_EQ(target.toBytes(),
              QByteArray("<T><S.0 kind=\"k\"><a>1</a><b/><Inner><I.0><x>1</x></I.0></Inner></S.0></T>"));
    EXPECT_EQ(childNames(source.Root(), false), QStringList{QStringLiteral("S.0")});
}

// A declaration or comment before the table element is no reason to lose the table's rows.
TEST(XmlDocTest, DeclarationAndCommentBeforeTheTableElementAreSkipped)
{
    XmlDoc document = parsed("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- exported -->\n"
                             "<KVTROLE><KVTROLE.0><RoleID>R1</RoleID></KVTROLE.0></KVTROLE>");
    EXPECT_EQ(document.name(), QStringLiteral("KVTROLE"));
    EXPECT_EQ(childNames(document.Root(), true), QStringList{QStringLiteral("KVTROLE.0")});
}

TEST(XmlDocTest, LoadRefusesWhatIsNotXml)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {{"empty", ""}, {"unclosed", "<KVTROLE><KVTROLE.0>"}, {"text only", "roles"}};
    for (const Case& sample : cases) {
        XmlDoc document(QStringLiteral("KVTROLE"));
        QString error;
        EXPECT_FALSE(document.LoadBytes(sample.bytes, error)) << sample.name;
        EXPECT_FALSE(error.isEmpty()) << sample.name;
    }
}

TEST(XmlDocTest, SaveAndLoadThroughFiles)
{
    qel::test::TempQelHome home;
    XmlDoc document(QStringLiteral("KVTROLE"));
    document.Root()
        .AppendElement(QStringLiteral("KVTROLE.0"))
        .AppendTextElement(QStringLiteral("RoleID"), QStringLiteral("R1"));
    QString error;
    const QString path = home.filePath(QStringLiteral("KVTROLE.XML"));
    ASSERT_TRUE(document.Save(path, error)) << error.toStdString();

    XmlDoc back(QString{});
    ASSERT_TRUE(back.Load(path, error)) << error.toStdString();
    EXPECT_EQ(back.toBytes(), document.toBytes());

    EXPECT_FALSE(back.Load(home.filePath(QStringLiteral("missing.XML")), error));
    EXPECT_FALSE(document.Save(home.filePath(QStringLiteral("no/such/folder/KVTROLE.XML")), error));
}

// A save that fails part-way (a full disk) leaves the file that was there before.
TEST(XmlDocTest, FailedSaveKeepsTheOldFile)
{
    qel::test::TempQelHome home;
    const QString path = home.writeFile(QStringLiteral("KVTROLE.XML"), "old");
    XmlDoc document(QStringLiteral("KVTROLE"));
    document.Root().AppendTextElement(QStringLiteral("Big"), QString(256 * 1024, u'x'));
    QString error;
    {
        qel::test::FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(document.Save(path, error));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}

} // namespace
