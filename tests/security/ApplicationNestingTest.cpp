#include "security/ApplicationNesting.h"
#include "PrintQString.h"

#include <gtest/gtest.h>

using namespace qel::security;

namespace {

XmlDoc parsed(const char* xml)
{
    XmlDoc document(QStringLiteral("unused"));
    QString error;
    EXPECT_TRUE(document.LoadBytes(QByteArray(xml), error)) << error.toStdString();
    return document;
}

QByteArray nested(const char* applications, const char* groups, const char* objects)
{
    XmlDoc applicationDoc = parsed(applications);
    XmlDoc groupDoc = parsed(groups);
    XmlDoc objectDoc = parsed(objects);
    QString detail;
    EXPECT_TRUE(nestApplications(applicationDoc, groupDoc, objectDoc, detail)) << detail.toStdString();
    return applicationDoc.toBytes();
}

struct NestingCase
{
    const char* name;
    const char* applications;
    const char* groups;
    const char* objects;
    const char* expected;
};

void PrintTo(const NestingCase& sample, std::ostream* out)
{
    *out << sample.name;
}

const NestingCase kCases[] = {
    {"EmptyContainers", "<KVTAPPL><KVTAPPL.0><ApplID>A</ApplID></KVTAPPL.0></KVTAPPL>",
     "<SECGROUP><SECGROUP.0><GroupID>G</GroupID><ApplID>A</ApplID></SECGROUP.0></SECGROUP>", "<SECOBJ/>",
     "<KVTAPPL><KVTAPPL.0><ApplID>A</ApplID><SECGROUP><SECGROUP.0><GroupID>G</GroupID><ApplID>A</ApplID>"
     "<SECOBJ/></SECGROUP.0></SECGROUP></KVTAPPL.0></KVTAPPL>"},
    {"NoTablesBelow", "<KVTAPPL><KVTAPPL.0><ApplID>A</ApplID></KVTAPPL.0></KVTAPPL>", "<SECGROUP/>",
     "<SECOBJ/>", "<KVTAPPL><KVTAPPL.0><ApplID>A</ApplID><SECGROUP/></KVTAPPL.0></KVTAPPL>"},
    // Positions stay those of the rows' own tables; document order is kept within a parent.
    {"PositionsAndOrder",
     "<KVTAPPL><KVTAPPL.0><ApplID>B</ApplID></KVTAPPL.0><KVTAPPL.1><ApplID>A</ApplID></KVTAPPL.1></KVTAPPL>",
     "<SECGROUP><SECGROUP.0><GroupID>1</GroupID><ApplID>A</ApplID></SECGROUP.0>"
     "<SECGROUP.1><GroupID>2</GroupID><ApplID>B</ApplID></SECGROUP.1>"
     "<SECGROUP.2><GroupID>3</GroupID><ApplID>A</ApplID></SECGROUP.2></SECGROUP>",
     "<SECOBJ><SECOBJ.0><GroupID>3</GroupID><N>x</N></SECOBJ.0><SECOBJ.1><GroupID>1</GroupID><N>y</N></"
     "SECOBJ.1>"
     "<SECOBJ.2><GroupID>3</GroupID><N>z</N></SECOBJ.2></SECOBJ>",
     "<KVTAPPL><KVTAPPL.0><ApplID>B</ApplID><SECGROUP><SECGROUP.1><GroupID>2</GroupID><ApplID>B</ApplID>"
     "<SECOBJ/></SECGROUP.1></SECGROUP></KVTAPPL.0><KVTAPPL.1><ApplID>A</ApplID><SECGROUP>"
     "<SECGROUP.0><GroupID>1</GroupID><ApplID>A</ApplID><SECOBJ><SECOBJ.1><GroupID>1</GroupID><N>y</N></"
     "SECOBJ.1>"
     "</SECOBJ></SECGROUP.0><SECGROUP.2><GroupID>3</GroupID><ApplID>A</ApplID><SECOBJ><SECOBJ.0>"
     "<GroupID>3</GroupID><N>x</N></SECOBJ.0><SECOBJ.2><GroupID>3</GroupID><N>z</N></SECOBJ.2></SECOBJ>"
     "</SECGROUP.2></SECGROUP></KVTAPPL.1></KVTAPPL>"},
    // Keys compare exactly: other case, or blanks around the key, match nothing; orphans are left out.
    {"ExactKeysAndOrphans", "<KVTAPPL><KVTAPPL.0><ApplID>App</ApplID></KVTAPPL.0></KVTAPPL>",
     "<SECGROUP><SECGROUP.0><GroupID>G</GroupID><ApplID>APP</ApplID></SECGROUP.0>"
     "<SECGROUP.1><GroupID>H</GroupID><ApplID> App</ApplID></SECGROUP.1></SECGROUP>",
     "<SECOBJ><SECOBJ.0><GroupID>G</GroupID></SECOBJ.0></SECOBJ>",
     "<KVTAPPL><KVTAPPL.0><ApplID>App</ApplID><SECGROUP/></KVTAPPL.0></KVTAPPL>"},
    // A group number used by two applications: its objects go under both groups.
    {"ObjectUnderEveryMatchingGroup",
     "<KVTAPPL><KVTAPPL.0><ApplID>A</ApplID></KVTAPPL.0><KVTAPPL.1><ApplID>B</ApplID></KVTAPPL.1></KVTAPPL>",
     "<SECGROUP><SECGROUP.0><GroupID>1</GroupID><ApplID>A</ApplID></SECGROUP.0>"
     "<SECGROUP.1><GroupID>1</GroupID><ApplID>B</ApplID></SECGROUP.1></SECGROUP>",
     "<SECOBJ><SECOBJ.0><GroupID>1</GroupID></SECOBJ.0></SECOBJ>",
     "<KVTAPPL><KVTAPPL.0><ApplID>A</ApplID><SECGROUP><SECGROUP.0><GroupID>1</GroupID><ApplID>A</"
     "ApplID><SECOBJ>"
     "<SECOBJ.0><GroupID>1</GroupID></SECOBJ.0></SECOBJ></SECGROUP.0></SECGROUP></KVTAPPL.0><KVTAPPL.1>"
     "<ApplID>B</ApplID><SECGROUP><SECGROUP.1><GroupID>1</GroupID><ApplID>B</ApplID><SECOBJ><SECOBJ.0>"
     "<GroupID>1</GroupID></SECOBJ.0></SECOBJ></SECGROUP.1></SECGROUP></KVTAPPL.1></KVTAPPL>"},
};

class ApplicationNestingTest : public testing::TestWithParam<NestingCase>
{
};

TEST_P(ApplicationNestingTest, Nests)
{
    const NestingCase& sample = GetParam();
    EXPECT_EQ(nested(sample.applications, sample.groups, sample.objects), QByteArray(sample.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplicationNestingTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NestingCase>& info) { return info.param.name; });

TEST(ApplicationNestingFailure, RowWithoutKeyTextNamesTableRowAndColumn)
{
    struct Case
    {
        const char* name;
        const char* applications;
        const char* groups;
        const char* detail;
    };
    const Case cases[] = {
        {"application", "<KVTAPPL><KVTAPPL.0><ApplID></ApplID></KVTAPPL.0></KVTAPPL>", "<SECGROUP/>",
         "Table KVTAPPL, row KVTAPPL.0 has no ApplID value"},
        {"group", "<KVTAPPL/>", "<SECGROUP><SECGROUP.0><ApplID>A</ApplID></SECGROUP.0></SECGROUP>",
         "Table SECGROUP, row SECGROUP.0 has no GroupID value"},
    };
    for (const Case& sample : cases) {
        XmlDoc applications = parsed(sample.applications);
        XmlDoc groups = parsed(sample.groups);
        XmlDoc objects = parsed("<SECOBJ/>");
        QString detail;
        EXPECT_FALSE(nestApplications(applications, groups, objects, detail)) << sample.name;
        EXPECT_TRUE(detail.startsWith(QString::fromLatin1(sample.detail))) << detail.toStdString();
    }
}

// A thousand applications with ten groups of ten objects each nest at once (no scan per parent).
TEST(ApplicationNestingScale, HundredThousandObjects)
{
    XmlDoc applications(QStringLiteral("KVTAPPL"));
    XmlDoc groups(QStringLiteral("SECGROUP"));
    XmlDoc objects(QStringLiteral("SECOBJ"));
    for (int a = 0; a < 1000; ++a) {
        applications.Root()
            .AppendElement(QStringLiteral("KVTAPPL.%1").arg(a))
            .AppendTextElement(QStringLiteral("ApplID"), QString::number(a));
        for (int g = 0; g < 10; ++g) {
            const QString group = QString::number(a * 10 + g);
            XmlNode row = groups.Root().AppendElement(QStringLiteral("SECGROUP.%1").arg(group));
            row.AppendTextElement(QStringLiteral("GroupID"), group);
            row.AppendTextElement(QStringLiteral("ApplID"), QString::number(a));
            for (int o = 0; o < 10; ++o)
                objects.Root()
                    .AppendElement(QStringLiteral("SECOBJ.%1").arg(group.toInt() * 10 + o))
                    .AppendTextElement(QStringLiteral("GroupID"), group);
        }
    }
    QString detail;
    ASSERT_TRUE(nestApplications(applications, groups, objects, detail));
    EXPECT_EQ(applications.toBytes().count("<SECOBJ."), 100000);
}

} // namespace
