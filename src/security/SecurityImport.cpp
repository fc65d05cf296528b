#include "security/SecurityImport.h"

#include "components/security/DatabaseKind.h"
#include "platform/Logging.h"
#include "platform/SqlTransaction.h"
#include "security/ModificationStamp.h"
#include "security/SecurityTexts.h"
#include "security/TableRowWriter.h"
#include "security/XmlDoc.h"

#include <optional>

namespace qel::security {

namespace {

// Rows between two progress steps, so that a window stays painted through a long file.
constexpr qint64 kRowsPerStep = 1000;

const QString kImportConnection = QStringLiteral("security");
const QString kModifierName = QStringLiteral(" ");
const QString kModifierDn = QStringLiteral(" ");

// The security table a file's document element names, as we name it; nullopt for any other name,
// which must never reach SQL.
std::optional<QString> securityTable(const QString& name)
{
    for (const char* table :
         {kRolesTable, kProfilesTable, kApplicationsTable, kGroupsTable, kObjectsTable, kGlobalTable}) {
        if (name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(table);
    }
    return std::nullopt;
}

// The row elements of every `container` child of `parents`; false (naming the row) when a parent
// lacks its container, which the export always writes.
bool collectNested(const QList<XmlNode>& parents, const QString& container, QList<XmlNode>& rows,
                   QString& error)
{
    for (const XmlNode& parent : parents) {
        XmlNode children = parent.FindChild(container);
        if (children.isNull()) {
            error = QString::fromLatin1(texts::kMissingContainer).arg(parent.Name(), container);
            return false;
        }
        XmlNode row;
        while (children.NextChild(true, row))
            rows << row;
    }
    return true;
}

QList<XmlNode> rowsOf(XmlNode root)
{
    QList<XmlNode> rows;
    XmlNode row;
    while (root.NextChild(true, row))
        rows << row;
    return rows;
}

} // namespace

struct SecurityImport::FileConnection
{
    std::optional<platform::SqlConnection> own;
    platform::SqlConnection* connection = nullptr;
};

void SecurityImport::reportFailure(const char* message, const QString& detail)
{
    qCWarning(lcSecurity).noquote() << message << detail;
    m_status.showStatus(QString::fromLatin1(message) + u'\n' + detail);
}

void SecurityImport::stepProgress()
{
    if (++m_rows % kRowsPerStep == 0)
        m_progress.step();
}

bool SecurityImport::connect(FileConnection& file, QString& errorText)
{
    if (m_runConnection) {
        file.connection = m_runConnection;
        return true;
    }
    file.own.emplace(kImportConnection);
    if (!m_connector.ConnectSecurityDb(*file.own, errorText))
        return false;
    file.connection = &*file.own;
    return true;
}

bool SecurityImport::writeInSavepoint(platform::SqlConnection& connection, TableRowWriter& table,
                                      const QList<ImportRow>& rows, QString& error)
{
    // A failed statement on PostgreSQL spoils the whole transaction until the savepoint is rolled
    // back; a profile's deletion stands or falls with its new row this way too.
    platform::SqlTransaction savepoint(connection);
    if (!savepoint.started()) {
        error = connection.lastError();
        return false;
    }
    if (!table.write(rows, error))
        return false;
    if (!savepoint.commit()) {
        error = connection.lastError();
        return false;
    }
    return true;
}

bool SecurityImport::importRows(platform::SqlConnection& connection, TableRowWriter& table, RowWriter writer,
                                const QList<XmlNode>& rows, bool profilesFile, QString& error)
{
    for (qsizetype first = 0; first < rows.size(); first += kRowsPerBatch) {
        QList<ImportRow> batch;
        for (const XmlNode& row : rows.mid(first, kRowsPerBatch))
            batch << ImportRow::read(writer, row, profilesFile);
        if (batch.size() > 1 && writeInSavepoint(connection, table, batch, error)) {
            for (qsizetype i = 0; i < batch.size(); ++i)
                stepProgress();
            continue;
        }
        // The refused batch is taken back whole; row by row, the rows before the rejected one stay
        // and its own reason is reported.
        for (const ImportRow& row : batch) {
            if (!writeInSavepoint(connection, table, {row}, error)) {
                error = row.name + QStringLiteral(": ") + error;
                return false;
            }
            stepProgress();
        }
    }
    return true;
}

bool SecurityImport::ImportFlatFile(const QString& table, const QString& path)
{
    const bool profilesFile = table == QLatin1String(kProfilesTable);
    const char* pathMessage = profilesFile ? texts::kImportProfilesPath : texts::kImportRolesPath;
    const char* failedMessage = profilesFile ? texts::kProfileExists : texts::kRoleExists;

    FileConnection file;
    QString error;
    if (!connect(file, error)) {
        m_status.showStatus(error);
        return false;
    }
    XmlDoc document(table);
    if (!document.Load(path, error)) {
        qCWarning(lcSecurity).noquote() << "Cannot read" << path << ":" << error;
        m_status.showStatus(QString::fromLatin1(pathMessage));
        return false;
    }

    // On Oracle the rows go to the table the file names, which must be a security table.
    const bool oracle = m_connector.dbKind() == QLatin1String(securitydb::kKindOracle);
    const RowWriter writer = oracle ? RowWriter::FlatRecordset : RowWriter::Statement;
    const std::optional<QString> target = oracle ? securityTable(document.name()) : table;
    if (!target) {
        reportFailure(failedMessage, QString::fromLatin1(texts::kNotSecurityTable).arg(document.name()));
        return false;
    }

    platform::SqlConnection& connection = *file.connection;
    platform::SqlTransaction transaction(connection);
    if (!transaction.started()) {
        reportFailure(failedMessage, connection.lastError());
        return false;
    }
    TableRowWriter rows(connection, m_connector.qualifiedTable(*target));
    if (!importRows(connection, rows, writer, rowsOf(document.Root()), profilesFile, error)) {
        // The rows before the rejected one stay imported.
        transaction.commit();
        reportFailure(failedMessage, error);
        return false;
    }
    if (!transaction.commit()) {
        reportFailure(failedMessage, connection.lastError());
        return false;
    }
    m_status.showStatus(QString::fromLatin1(texts::kImported));
    return true;
}

bool SecurityImport::ImportApplications(const QString& path)
{
    XmlDoc document(QString::fromLatin1(kApplicationsTable));
    QString error;
    if (!document.Load(path, error)) {
        qCWarning(lcSecurity).noquote() << "Cannot read" << path << ":" << error;
        m_status.showStatus(QString::fromLatin1(texts::kImportApplicationsPath));
        return false;
    }
    const QString groupsTable = QString::fromLatin1(kGroupsTable);
    const QString objectsTable = QString::fromLatin1(kObjectsTable);
    const QList<XmlNode> applications = rowsOf(document.Root());
    QList<XmlNode> groups;
    QList<XmlNode> objects;
    if (!collectNested(applications, groupsTable, groups, error) ||
        !collectNested(groups, objectsTable, objects, error)) {
        reportFailure(texts::kImportFailed, error);
        return false;
    }
    const std::optional<QString> applicationsTable = securityTable(document.name());
    if (!applicationsTable) {
        reportFailure(texts::kApplicationExists,
                      QString::fromLatin1(texts::kNotSecurityTable).arg(document.name()));
        return false;
    }

    {
        FileConnection file;
        if (!connect(file, error)) {
            // The outcome of the file, with what kept it from the database.
            reportFailure(texts::kImportFailed, error);
            return false;
        }
        platform::SqlConnection& connection = *file.connection;
        platform::SqlTransaction transaction(connection);
        if (!transaction.started()) {
            reportFailure(texts::kApplicationExists, connection.lastError());
            return false;
        }
        const std::pair<QString, const QList<XmlNode>*> tables[] = {
            {*applicationsTable, &applications}, {groupsTable, &groups}, {objectsTable, &objects}};
        for (const auto& [table, tableRows] : tables) {
            TableRowWriter rows(connection, m_connector.qualifiedTable(table));
            if (!importRows(connection, rows, RowWriter::Application, *tableRows, false, error)) {
                transaction.commit();
                reportFailure(texts::kApplicationExists, error);
                return false;
            }
        }
        if (!transaction.commit()) {
            reportFailure(texts::kApplicationExists, connection.lastError());
            return false;
        }
    }
    m_status.showStatus(QString::fromLatin1(texts::kImported));

    ModificationStamp stamp(m_connector, m_status, m_refresh);
    const QString type = QString::fromLatin1(texts::kImportedApplication);
    if (m_runConnection) {
        // Part of the run's transaction; the server hears of it once that is committed.
        stamp.writeStamp(*m_runConnection, kModifierName, kModifierDn, type);
        m_refreshAfterCommit = true;
    } else {
        stamp.StampModification(kModifierName, kModifierDn, type);
    }
    return true;
}

bool SecurityImport::run(const ImportRequest& request)
{
    if (!request.roles && !request.profiles && !request.applications)
        return true;
    m_progress.open(QString::fromLatin1(texts::kImportProgressTitle));
    m_rows = 0;
    m_refreshAfterCommit = false;

    std::optional<platform::SqlConnection> runConnection;
    std::optional<platform::SqlTransaction> runTransaction;
    if (request.singleTransaction) {
        runConnection.emplace(kImportConnection);
        QString errorText;
        if (!m_connector.ConnectSecurityDb(*runConnection, errorText)) {
            m_status.showStatus(errorText);
            return false;
        }
        runTransaction.emplace(*runConnection);
        if (!runTransaction->started()) {
            reportFailure(texts::kImportFailed, runConnection->lastError());
            return false;
        }
        m_runConnection = &*runConnection;
    }

    bool imported = true;
    if (request.roles)
        imported = ImportFlatFile(QString::fromLatin1(kRolesTable), request.rolesPath) && imported;
    if (request.profiles)
        imported = ImportFlatFile(QString::fromLatin1(kProfilesTable), request.profilesPath) && imported;
    if (request.applications)
        imported = ImportApplications(request.applicationsPath) && imported;

    if (!runTransaction)
        return imported;
    m_runConnection = nullptr;
    if (!imported) {
        runTransaction->rollback();
        reportFailure(texts::kImportFailed, QString::fromLatin1(texts::kRunRolledBack));
        return false;
    }
    if (!runTransaction->commit()) {
        reportFailure(texts::kImportFailed, runConnection->lastError());
        return false;
    }
    if (m_refreshAfterCommit)
        m_refresh.send();
    return true;
}

} // namespace qel::security
