#include "HostileSecurityData.h"

#include <QStringList>
#include <QVariantList>

namespace qel::test {

namespace {

QString longDefinition()
{
    QString value;
    while (value.size() < 64 * 1024)
        value += QStringLiteral("<step a=\"1\">\r\n\tZürich &amp; Łódź ]]> 'x'</step> ");
    return value;
}

const QString kEarly = QStringLiteral("2003-07-04 09:05:00");
const QString kFraction = QStringLiteral("2026-12-13 11:35:58.120261");

} // namespace

void fillHostileSecurityDatabase(SecurityTestDatabase& database, const QString& prefix)
{
    const QStringList hostile{
        QStringLiteral(" "),
        QStringLiteral("  padded  "),
        QStringLiteral("\t"),
        QStringLiteral("\n"),
        QStringLiteral("\r\n"),
        QStringLiteral("line one\r\nline two\r\n"),
        QStringLiteral("a\rb"),
        QStringLiteral("\"double\" and 'single'"),
        QStringLiteral("<&> ]]> &amp; &#13; <![CDATA[x]]> <!-- c -->"),
        QStringLiteral("x'); DROP TABLE KVTROLE; --"),
        QStringLiteral("?, $1, :name, %s, \\, {0}"),
        QStringLiteral("Zürich – Łódź 東京 😀 \u2028 \uFEFF"),
    };
    const QString roles = prefix + QStringLiteral("KVTROLE");
    for (qsizetype i = 0; i < hostile.size(); ++i) {
        database.exec(
            QStringLiteral("INSERT INTO %1 (\"RoleID\", \"RoleName\", \"RoleDesc\", \"CREATETIME\", "
                           "\"MODIFYTIME\") VALUES (?, ?, ?, ?, ?)")
                .arg(roles),
            {QStringLiteral("R%1").arg(i), hostile.at(i), hostile.value(i + 1), kEarly, kFraction});
    }
    // NULL and empty text alike; a time stamp left NULL.
    database.exec(QStringLiteral("INSERT INTO %1 (\"RoleID\", \"RoleName\", \"RoleDesc\", \"CREATETIME\", "
                                 "\"MODIFYTIME\") VALUES ('RN', 'No description', NULL, ?, NULL), "
                                 "('RE', 'Empty description', '', ?, NULL)")
                      .arg(roles),
                  {kEarly, kEarly});

    const QString profiles = prefix + QStringLiteral("WYDPROFILES");
    database.exec(QStringLiteral("ALTER TABLE %1 ADD \"Weight\" DOUBLE PRECISION").arg(profiles));
    const QVariantList weights{1234.5, 0.30000000000000004, -1e-300, QVariant()};
    const QVariantList sequences{2147483647, -2147483647 - 1, 0, QVariant()};
    for (qsizetype i = 0; i < weights.size(); ++i) {
        database.exec(
            QStringLiteral("INSERT INTO %1 (\"GROUPNAME\", \"USEQ\", \"QNAME\", \"QVALUE\", \"QOPER\", "
                           "\"QTYPE\", \"CREATETIME\", \"MODIFYTIME\", \"Weight\") VALUES (?, ?, ?, ?, "
                           "?, ?, ?, ?, ?)")
                .arg(profiles),
            {QStringLiteral("Group %1 <&>").arg(i), sequences.at(i), hostile.at(i), hostile.at(i + 4),
             QStringLiteral("="), QStringLiteral("'text'"), kEarly, kFraction, weights.at(i)});
    }

    const QString applications = prefix + QStringLiteral("KVTAPPL");
    const QString groups = prefix + QStringLiteral("SECGROUP");
    const QString objects = prefix + QStringLiteral("SECOBJ");
    const QString insertApplication =
        QStringLiteral("INSERT INTO %1 (\"ApplID\", \"ApplName\", \"ApplDesc\", \"ApplDefinition\", "
                       "\"CREATETIME\", \"MODIFYTIME\") VALUES (?, ?, ?, ?, ?, ?)")
            .arg(applications);
    database.exec(insertApplication, {2147483647, QStringLiteral("Historian"), hostile.at(7),
                                      longDefinition(), kEarly, kFraction});
    database.exec(insertApplication,
                  {-2147483647 - 1, QStringLiteral("No groups"), QVariant(), QString(), kEarly, QVariant()});
    database.exec(insertApplication,
                  {7, QStringLiteral("Empty group"), hostile.at(8), hostile.at(9), kFraction, kFraction});
    // A second application of the same ApplID gets the same groups.
    database.exec(insertApplication,
                  {2147483647, QStringLiteral("Historian twin"), hostile.at(11), QVariant(), kEarly, kEarly});

    const QString insertGroup =
        QStringLiteral(
            "INSERT INTO %1 (\"GroupID\", \"ApplID\", \"GroupName\", \"GroupDesc\") VALUES (?, ?, ?, ?)")
            .arg(groups);
    database.exec(insertGroup, {11, 2147483647, QStringLiteral("Writers"), hostile.at(5)});
    database.exec(insertGroup, {12, 99, QStringLiteral("Orphans"), QVariant()});
    database.exec(insertGroup, {-1, 7, QStringLiteral("Nobody's"), hostile.at(10)});
    database.exec(insertGroup, {10, 2147483647, QStringLiteral("Readers"), QString()});

    const QString insertObject =
        QStringLiteral(
            "INSERT INTO %1 (\"ApplID\", \"GroupID\", \"SecObjName\", \"SecObjDesc\") VALUES (?, ?, ?, ?)")
            .arg(objects);
    database.exec(insertObject, {2147483647, 11, QStringLiteral("Tag.A"), hostile.at(0)});
    database.exec(insertObject, {2147483647, 10, QStringLiteral("Tag.B"), hostile.at(6)});
    database.exec(insertObject, {99, 77, QStringLiteral("Tag.Orphan"), QVariant()});
    database.exec(insertObject, {2147483647, 11, hostile.at(11), hostile.at(9)});
    database.exec(insertObject, {2147483647, 10, QStringLiteral("Tag.C"), QString()});
}

} // namespace qel::test
