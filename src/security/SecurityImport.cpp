#include "security/SecurityImport.h"

#include "components/security/DatabaseKind.h"
#include "platform/Logging.h"
#include "platform/SqlTransaction.h"
#include "security/ModificationStamp.h"
#include "security/SecurityTexts.h"
#include "security/TableRowWriter.h"
#include "security/TransferFileReader.h"

#include <QFile>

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

bool SecurityImport::writeBatch(platform::SqlConnection& connection, TableRowWriter& table,
                                const QList<ImportRow>& batch, QString& error)
{
    if (batch.size() > 1 && writeInSavepoint(connection, table, batch, error)) {
        for (qsizetype i = 0; i < batch.size(); ++i)
            stepProgress();
        return true;
    }
    // The refused batch is taken back whole; row by row, the rows before the rejected one stay and
    // its own reason is reported.
    for (const ImportRow& row : batch) {
        if (!writeInSavepoint(connection, table, {row}, error)) {
            error = row.name + QStringLiteral(": ") + error;
            return false;
        }
        stepProgress();
    }
    return true;
}

TransferFileReader::Outcome SecurityImport::importRows(TransferFileReader& reader, const QString& path,
                                                       int level, platform::SqlConnection& connection,
                                                       RowWriter writer, bool profilesFile,
                                                       const TargetTable& target, bool& rejected,
                                                       QString& error)
{
    rejected = false;
    std::optional<TableRowWriter> table;
    QList<ImportRow> batch;
    const auto flush = [&] {
        const bool written = batch.isEmpty() || writeBatch(connection, *table, batch, error);
        batch.clear();
        rejected = !written;
        return written;
    };
    TransferFileReader::Handlers handlers;
    handlers.table = [&](const QString& name) {
        const std::optional<QString> sqlName = target(name, error);
        rejected = !sqlName;
        if (sqlName)
            table.emplace(connection, *sqlName);
        return bool(sqlName);
    };
    handlers.row = [&](const TransferRow& row) {
        if (row.level != level)
            return true;
        batch << ImportRow::read(writer, row, profilesFile);
        return batch.size() < kRowsPerBatch || flush();
    };
    TransferFileReader::Outcome outcome = reader.read(path, handlers);
    if (outcome == TransferFileReader::Outcome::Read && !flush())
        outcome = TransferFileReader::Outcome::Stopped;
    return outcome;
}

bool SecurityImport::reportUnread(const TransferFileReader& reader, TransferFileReader::Outcome outcome,
                                  const QString& path, const char* pathMessage)
{
    qCWarning(lcSecurity).noquote() << "Cannot read" << path << ":" << reader.error();
    switch (outcome) {
    case TransferFileReader::Outcome::Unreadable:
        m_status.showStatus(QString::fromLatin1(pathMessage));
        return true;
    case TransferFileReader::Outcome::NotTransferFile:
        // The reader's reason and line, so that the file can be mended.
        m_status.showStatus(QString::fromLatin1(pathMessage) + u'\n' + reader.error());
        return true;
    case TransferFileReader::Outcome::MissingContainer:
        reportFailure(texts::kImportFailed, reader.error());
        return true;
    case TransferFileReader::Outcome::Read:
    case TransferFileReader::Outcome::Stopped:
        break;
    }
    return false;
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
    platform::SqlConnection& connection = *file.connection;
    // A file that turns out not to be a transfer file takes back what was written of it.
    platform::SqlTransaction transaction(connection);
    if (!transaction.started()) {
        reportFailure(failedMessage, connection.lastError());
        return false;
    }

    // On Oracle the rows go to the table the file names, which must be a security table.
    const bool oracle = m_connector.dbKind() == QLatin1String(securitydb::kKindOracle);
    const RowWriter writer = oracle ? RowWriter::FlatRecordset : RowWriter::Statement;
    const TargetTable target = [&](const QString& name, QString& refusal) -> std::optional<QString> {
        const std::optional<QString> named = oracle ? securityTable(name) : table;
        if (!named) {
            refusal = QString::fromLatin1(texts::kNotSecurityTable).arg(name);
            return std::nullopt;
        }
        return m_connector.qualifiedTable(*named);
    };
    TransferFileReader reader;
    bool rejected = false;
    const TransferFileReader::Outcome outcome =
        importRows(reader, path, 0, connection, writer, profilesFile, target, rejected, error);
    if (reportUnread(reader, outcome, path, pathMessage))
        return false;
    if (rejected) {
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
    // A file that cannot be read says so before the database is asked.
    if (QFile probe(path); !probe.open(QIODevice::ReadOnly)) {
        qCWarning(lcSecurity).noquote() << "Cannot read" << path << ":" << probe.errorString();
        m_status.showStatus(QString::fromLatin1(texts::kImportApplicationsPath));
        return false;
    }
    {
        FileConnection file;
        QString error;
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
        // The applications, then their groups, then the groups' objects: one reading of the file for
        // each, so that no more than a batch of rows is held. The first reading checks all of it.
        const QString groupsTable = QString::fromLatin1(kGroupsTable);
        const QString objectsTable = QString::fromLatin1(kObjectsTable);
        TransferFileReader reader({groupsTable, objectsTable});
        const std::optional<QString> levelTables[] = {std::nullopt, groupsTable, objectsTable};
        for (int level = 0; level < int(std::size(levelTables)); ++level) {
            const TargetTable target = [&](const QString& name, QString& refusal) -> std::optional<QString> {
                const std::optional<QString> named =
                    levelTables[level] ? levelTables[level] : securityTable(name);
                if (!named) {
                    refusal = QString::fromLatin1(texts::kNotSecurityTable).arg(name);
                    return std::nullopt;
                }
                return m_connector.qualifiedTable(*named);
            };
            bool rejected = false;
            const TransferFileReader::Outcome outcome = importRows(
                reader, path, level, connection, RowWriter::Application, false, target, rejected, error);
            if (reportUnread(reader, outcome, path, texts::kImportApplicationsPath))
                return false;
            if (rejected) {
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

    ModificationStamp stamp(m_connector, m_status, m_progress, m_refresh);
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
        m_refresh.send(m_progress);
    return true;
}

} // namespace qel::security
