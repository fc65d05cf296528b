#include "security/SecurityExport.h"

#include "platform/Logging.h"
#include "platform/SqlConnection.h"
#include "security/ApplicationNesting.h"
#include "security/SecurityTexts.h"
#include "security/TableDocumentWriter.h"

#include <QSqlRecord>

namespace qel::security {

namespace {

// Rows between two progress steps, so that a window stays painted through a long table.
constexpr qint64 kRowsPerStep = 1000;

const QString kSecurityConnection = QStringLiteral("security");

} // namespace

void SecurityExport::reportFailure()
{
    m_status.showStatus(QString::fromLatin1(texts::kExportFailed) + u'\n' + m_detail);
}

SecurityExport::Outcome SecurityExport::readTable(const QString& table, XmlNode root)
{
    platform::SqlConnection connection(kSecurityConnection);
    QString errorText;
    if (!m_connector.ConnectSecurityDb(connection, errorText)) {
        m_status.showStatus(errorText);
        return Outcome::ConnectFailed;
    }
    // Numbers as the database writes them, not rounded through a double.
    connection.database().setNumericalPrecisionPolicy(QSql::HighPrecision);
    // The table name is one of the transfer's own, never the user's.
    std::optional<QSqlQuery> query =
        connection.run(QStringLiteral("SELECT * FROM %1").arg(m_connector.qualifiedTable(table)));
    if (!query) {
        m_detail = QString::fromLatin1(texts::kTableUnreadable).arg(table, connection.lastError());
        return Outcome::ReadFailed;
    }

    TableDocumentWriter writer(root, table);
    const QSqlRecord record = query->record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    if (!writer.setColumns(columns, m_detail))
        return Outcome::ValueRefused;

    bool refused = false;
    QList<QVariant> values(columns.size());
    const bool read = connection.forEachRow(*query, [&](const QSqlQuery& row) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            values[i] = row.value(int(i));
        if (!writer.appendRow(values, m_detail)) {
            refused = true;
            return false;
        }
        if (writer.rowCount() % kRowsPerStep == 0)
            m_progress.step();
        return true;
    });
    if (refused)
        return Outcome::ValueRefused;
    if (!read) {
        m_detail = QString::fromLatin1(texts::kTableUnreadable).arg(table, connection.lastError());
        return Outcome::ReadFailed;
    }
    return Outcome::Exported;
}

SecurityExport::Outcome SecurityExport::ExportTable(const QString& table, const QString& path,
                                                    const QString& pathMessage)
{
    XmlDoc document(table);
    const Outcome outcome = readTable(table, document.Root());
    if (outcome == Outcome::ValueRefused)
        reportFailure();
    if (outcome != Outcome::Exported)
        return outcome;
    QString error;
    if (!document.Save(path, error)) {
        qCWarning(lcSecurity).noquote() << "Cannot write" << path << ":" << error;
        m_status.showStatus(pathMessage);
        return Outcome::SaveFailed;
    }
    return Outcome::Exported;
}

SecurityExport::Outcome SecurityExport::ExportIntoDoc(XmlDoc& document)
{
    return readTable(document.name(), document.Root());
}

bool SecurityExport::ExportApplications(const QString& path)
{
    XmlDoc objects(QString::fromLatin1(kObjectsTable));
    XmlDoc groups(QString::fromLatin1(kGroupsTable));
    XmlDoc applications(QString::fromLatin1(kApplicationsTable));
    bool allRead = true;
    for (XmlDoc* document : {&objects, &groups, &applications}) {
        const Outcome outcome = ExportIntoDoc(*document);
        if (outcome == Outcome::ReadFailed || outcome == Outcome::ValueRefused) {
            reportFailure();
            return false;
        }
        allRead = allRead && outcome == Outcome::Exported;
    }
    // A file without one of its tables would replace a whole one: the connection message stays.
    if (!allRead)
        return false;
    if (!nestApplications(applications, groups, objects, m_detail)) {
        reportFailure();
        return false;
    }
    QString error;
    if (!applications.Save(path, error)) {
        qCWarning(lcSecurity).noquote() << "Cannot write" << path << ":" << error;
        m_status.showStatus(QString::fromLatin1(texts::kExportApplicationsPath));
        return false;
    }
    m_status.showStatus(QString::fromLatin1(texts::kExported));
    return true;
}

bool SecurityExport::run(const ExportRequest& request)
{
    struct FlatFile
    {
        bool chosen;
        const char* table;
        const QString& path;
        const char* pathMessage;
    };
    const FlatFile flatFiles[] = {
        {request.roles, kRolesTable, request.rolesPath, texts::kExportRolesPath},
        {request.profiles, kProfilesTable, request.profilesPath, texts::kExportProfilesPath},
    };
    if (!request.roles && !request.profiles && !request.applications)
        return true;
    m_progress.open(QString::fromLatin1(texts::kExportProgressTitle));
    bool allExported = true;
    for (const FlatFile& file : flatFiles) {
        if (!file.chosen)
            continue;
        const Outcome outcome =
            ExportTable(QString::fromLatin1(file.table), file.path, QString::fromLatin1(file.pathMessage));
        if (outcome == Outcome::Exported) {
            m_status.showStatus(QString::fromLatin1(texts::kExported));
            continue;
        }
        allExported = false;
        if (outcome == Outcome::ReadFailed) {
            // A table that cannot be read ends the roles and profiles steps.
            reportFailure();
            break;
        }
    }
    if (request.applications)
        allExported = ExportApplications(request.applicationsPath) && allExported;
    return allExported;
}

} // namespace qel::security
