#include "components/objectmodel/EoStore.h"

#include "platform/Guid.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>

namespace qel::objectmodel {

namespace {

const QString kDriver = QStringLiteral("QSQLITE");
constexpr int kSchemaVersion = 1;

const QStringList kSchema{
    QStringLiteral("PRAGMA journal_mode = WAL"),
    QStringLiteral("CREATE TABLE eo_schema (version INTEGER NOT NULL)"),
    QStringLiteral("CREATE TABLE eo_library ("
                   " id INTEGER PRIMARY KEY,"
                   " guid TEXT NOT NULL UNIQUE,"
                   " name TEXT NOT NULL,"
                   " name_key TEXT NOT NULL UNIQUE,"
                   " text_a TEXT,"
                   " text_b TEXT,"
                   " number INTEGER NOT NULL)"),
    QStringLiteral("CREATE TABLE eo_type ("
                   " id INTEGER PRIMARY KEY,"
                   " library_id INTEGER NOT NULL REFERENCES eo_library(id),"
                   " type_id INTEGER NOT NULL,"
                   " name TEXT NOT NULL,"
                   " name_key TEXT NOT NULL,"
                   " listed INTEGER NOT NULL,"
                   " definition BLOB,"
                   " UNIQUE (library_id, type_id),"
                   " UNIQUE (library_id, name_key))"),
    QStringLiteral("CREATE TABLE eo_top_level ("
                   " id INTEGER PRIMARY KEY,"
                   " type_row_id INTEGER NOT NULL REFERENCES eo_type(id),"
                   " name TEXT NOT NULL,"
                   " name_key TEXT NOT NULL,"
                   " text_a TEXT,"
                   " text_b TEXT,"
                   " part_count INTEGER NOT NULL,"
                   " UNIQUE (type_row_id, name_key))"),
    QStringLiteral("CREATE TABLE eo_top_level_part ("
                   " top_level_id INTEGER NOT NULL REFERENCES eo_top_level(id),"
                   " part_index INTEGER NOT NULL,"
                   " data BLOB NOT NULL,"
                   " PRIMARY KEY (top_level_id, part_index))"),
    QStringLiteral("CREATE TABLE eo_access_rule ("
                   " user_name TEXT NOT NULL,"
                   " class_name TEXT NOT NULL,"
                   " object_key TEXT NOT NULL,"
                   " mode INTEGER NOT NULL,"
                   " PRIMARY KEY (user_name, class_name, object_key, mode))"),
};

const QString kLibraryColumns = QStringLiteral("id, guid, name, text_a, text_b, number");
const QString kTopLevelSelect =
    QStringLiteral("SELECT t.id, l.guid, l.name, y.id, y.type_id, y.name, t.name, t.text_a, t.text_b,"
                   " t.part_count"
                   " FROM eo_top_level t JOIN eo_type y ON y.id = t.type_row_id"
                   " JOIN eo_library l ON l.id = y.library_id");
const QString kTopLevelOrder = QStringLiteral(" ORDER BY l.name_key, y.type_id, t.name_key");

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("qel-eo-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Names compare without regard to case through this key.
QString nameKey(const QString& name)
{
    return name.toCaseFolded();
}

// A null QString must reach the database as NULL and come back as null, an empty one as ''.
QVariant textValue(const QString& text)
{
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

QString textFrom(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

// An empty blob must stay a value, not become NULL.
QVariant blobValue(const QByteArray& bytes)
{
    return QVariant(bytes.isNull() ? QByteArray("") : bytes);
}

EoLibraryRow libraryFrom(const QSqlQuery& query)
{
    EoLibraryRow row;
    row.rowId = query.value(0).toLongLong();
    row.guid = platform::guidFromText(query.value(1).toString()).value_or(QUuid());
    row.name = query.value(2).toString();
    row.textA = textFrom(query.value(3));
    row.textB = textFrom(query.value(4));
    row.number = static_cast<std::uint32_t>(query.value(5).toLongLong());
    return row;
}

EoTopLevelRow topLevelFrom(const QSqlQuery& query)
{
    EoTopLevelRow row;
    row.rowId = query.value(0).toLongLong();
    row.libraryGuid = platform::guidFromText(query.value(1).toString()).value_or(QUuid());
    row.libraryName = query.value(2).toString();
    row.typeRowId = query.value(3).toLongLong();
    row.typeId = query.value(4).toInt();
    row.typeName = query.value(5).toString();
    row.name = query.value(6).toString();
    row.textA = textFrom(query.value(7));
    row.textB = textFrom(query.value(8));
    row.partCount = static_cast<std::uint32_t>(query.value(9).toLongLong());
    return row;
}

// Opens an existing file only: SQLite would otherwise create a missing one.
QString existingFileUri(const QString& filePath)
{
    return QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           QStringLiteral("?mode=rw");
}

} // namespace

EoStore::EoStore() : m_connection(newConnectionName()) {}

EoStore::~EoStore()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

XoResult EoStore::create(const EoLocation& location, QString& error)
{
    const QFileInfo target(location.filePath());
    if (target.exists()) {
        error = QStringLiteral("The EO database \"%1\" exists already (%2)")
                    .arg(location.database(), location.filePath());
        return XoAlreadyExists;
    }
    // Only the machine's own folder is made; another server folder is the administrator's.
    QDir folder = target.absoluteDir();
    if (location.isLocal())
        folder.mkpath(QStringLiteral("."));
    if (!folder.exists()) {
        error = QStringLiteral("The folder \"%1\" of EO database \"%2\" does not exist")
                    .arg(folder.path(), location.database());
        return XoNotFound;
    }
    // Built under a temporary name and renamed into place, so that a failure leaves nothing.
    QTemporaryFile file(folder.filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!file.open()) {
        error = QStringLiteral("Cannot create the EO database file in \"%1\": %2")
                    .arg(folder.path(), file.errorString());
        return XoFailed;
    }
    file.close();
    {
        EoStore store;
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, store.m_connection);
        db.setDatabaseName(file.fileName());
        store.m_filePath = location.filePath();
        if (!db.open()) {
            error = QStringLiteral("Cannot create EO database \"%1\": %2")
                        .arg(location.filePath(), db.lastError().text());
            return XoFailed;
        }
        QSqlQuery query(db);
        for (const QString& statement : kSchema) {
            if (!store.run(query, statement, {})) {
                error = store.lastError();
                return XoFailed;
            }
        }
        if (!store.run(query, QStringLiteral("INSERT INTO eo_schema (version) VALUES (?)"),
                       {kSchemaVersion})) {
            error = store.lastError();
            return XoFailed;
        }
    }
    if (!QFile::rename(file.fileName(), location.filePath())) {
        error = QStringLiteral("The EO database \"%1\" exists already or cannot be created (%2)")
                    .arg(location.database(), location.filePath());
        return QFileInfo::exists(location.filePath()) ? XoAlreadyExists : XoFailed;
    }
    file.setAutoRemove(false);
    return XoOk;
}

XoResult EoStore::open(const EoLocation& location, int waitMs)
{
    m_filePath = location.filePath();
    if (!QFileInfo(m_filePath).isFile())
        return fail(XoNoDatabase, QStringLiteral("The EO database \"%1\" does not exist (%2)")
                                      .arg(location.database(), m_filePath));
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, m_connection);
    db.setDatabaseName(existingFileUri(m_filePath));
    QString options = QStringLiteral("QSQLITE_OPEN_URI");
    if (waitMs > 0)
        options += QStringLiteral(";QSQLITE_BUSY_TIMEOUT=%1").arg(waitMs);
    db.setConnectOptions(options);
    if (!db.open())
        return fail(
            XoNoDatabase,
            QStringLiteral("Cannot open the EO database %1: %2").arg(m_filePath, db.lastError().text()));
    QSqlQuery query(db);
    if (!run(query, QStringLiteral("PRAGMA foreign_keys = ON"), {}))
        return XoFailed;
    if (!query.exec(QStringLiteral("SELECT version FROM eo_schema")) || !query.next())
        return fail(XoNoDatabase, QStringLiteral("%1 is not an EO database").arg(m_filePath));
    if (query.value(0).toInt() != kSchemaVersion)
        return fail(XoNotSupported,
                    QStringLiteral("The EO database %1 has schema version %2; this build reads version %3")
                        .arg(m_filePath)
                        .arg(query.value(0).toInt())
                        .arg(kSchemaVersion));
    return XoOk;
}

XoResult EoStore::begin(bool write)
{
    // IMMEDIATE takes the write lock at once, so that a check made inside holds until the commit.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return run(query, write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), {}) ? XoOk
                                                                                               : XoFailed;
}

XoResult EoStore::commit()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return run(query, QStringLiteral("COMMIT"), {}) ? XoOk : XoFailed;
}

void EoStore::rollback()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.exec(QStringLiteral("ROLLBACK"));
}

XoResult EoStore::findLibraryByName(const QString& name, std::optional<EoLibraryRow>& library)
{
    return findLibrary(QStringLiteral("name_key = ?"), nameKey(name), library);
}

XoResult EoStore::findLibraryByGuid(const QUuid& guid, std::optional<EoLibraryRow>& library)
{
    return findLibrary(QStringLiteral("guid = ?"), platform::guidToText(guid), library);
}

XoResult EoStore::findLibrary(const QString& where, const QVariant& value,
                              std::optional<EoLibraryRow>& library)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!run(query, QStringLiteral("SELECT %1 FROM eo_library WHERE %2").arg(kLibraryColumns, where),
             {value}))
        return XoFailed;
    library.reset();
    if (query.next())
        library = libraryFrom(query);
    return XoOk;
}

XoResult EoStore::libraries(std::vector<EoLibraryRow>& libraries)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!run(query, QStringLiteral("SELECT %1 FROM eo_library ORDER BY name_key, name").arg(kLibraryColumns),
             {}))
        return XoFailed;
    libraries.clear();
    while (query.next())
        libraries.push_back(libraryFrom(query));
    return XoOk;
}

XoResult EoStore::types(std::int64_t libraryRowId, bool withDefinitions, std::vector<EoTypeRow>& types)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const QString definition = withDefinitions ? QStringLiteral("definition") : QStringLiteral("NULL");
    if (!run(query,
             QStringLiteral(
                 "SELECT id, type_id, name, listed, %1 FROM eo_type WHERE library_id = ? ORDER BY type_id")
                 .arg(definition),
             {QVariant::fromValue(libraryRowId)}))
        return XoFailed;
    types.clear();
    while (query.next()) {
        EoTypeRow row;
        row.rowId = query.value(0).toLongLong();
        row.typeId = query.value(1).toInt();
        row.name = query.value(2).toString();
        row.listed = query.value(3).toInt() != 0;
        if (!query.value(4).isNull())
            row.definition = query.value(4).toByteArray();
        types.push_back(row);
    }
    return XoOk;
}

XoResult EoStore::insertLibrary(EoLibraryRow& library, std::vector<EoTypeRow>& types)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!run(query,
             QStringLiteral("INSERT INTO eo_library (guid, name, name_key, text_a, text_b, number)"
                            " VALUES (?, ?, ?, ?, ?, ?)"),
             {platform::guidToText(library.guid), library.name, nameKey(library.name),
              textValue(library.textA), textValue(library.textB),
              QVariant::fromValue(qint64(library.number))}))
        return XoFailed;
    library.rowId = query.lastInsertId().toLongLong();
    for (EoTypeRow& type : types) {
        const QVariant definition =
            type.definition ? blobValue(*type.definition) : QVariant(QMetaType::fromType<QByteArray>());
        if (!run(
                query,
                QStringLiteral("INSERT INTO eo_type (library_id, type_id, name, name_key, listed, definition)"
                               " VALUES (?, ?, ?, ?, ?, ?)"),
                {QVariant::fromValue(library.rowId), type.typeId, type.name, nameKey(type.name),
                 type.listed ? 1 : 0, definition}))
            return XoFailed;
        type.rowId = query.lastInsertId().toLongLong();
    }
    return XoOk;
}

XoResult EoStore::findTopLevel(std::int64_t typeRowId, const QString& name,
                               std::optional<EoTopLevelRow>& topLevel)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!run(query, kTopLevelSelect + QStringLiteral(" WHERE y.id = ? AND t.name_key = ?"),
             {QVariant::fromValue(typeRowId), nameKey(name)}))
        return XoFailed;
    topLevel.reset();
    if (query.next())
        topLevel = topLevelFrom(query);
    return XoOk;
}

XoResult EoStore::topLevels(std::optional<std::int64_t> libraryRowId, std::vector<EoTopLevelRow>& topLevels)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const bool ok = libraryRowId
                        ? run(query, kTopLevelSelect + QStringLiteral(" WHERE l.id = ?") + kTopLevelOrder,
                              {QVariant::fromValue(*libraryRowId)})
                        : run(query, kTopLevelSelect + kTopLevelOrder, {});
    if (!ok)
        return XoFailed;
    topLevels.clear();
    while (query.next())
        topLevels.push_back(topLevelFrom(query));
    return XoOk;
}

XoResult EoStore::insertTopLevel(EoTopLevelRow& topLevel, const std::vector<QByteArray>& parts)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!run(query,
             QStringLiteral(
                 "INSERT INTO eo_top_level (type_row_id, name, name_key, text_a, text_b, part_count)"
                 " VALUES (?, ?, ?, ?, ?, ?)"),
             {QVariant::fromValue(topLevel.typeRowId), topLevel.name, nameKey(topLevel.name),
              textValue(topLevel.textA), textValue(topLevel.textB),
              QVariant::fromValue(qint64(topLevel.partCount))}))
        return XoFailed;
    topLevel.rowId = query.lastInsertId().toLongLong();
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (!run(query,
                 QStringLiteral(
                     "INSERT INTO eo_top_level_part (top_level_id, part_index, data) VALUES (?, ?, ?)"),
                 {QVariant::fromValue(topLevel.rowId), QVariant::fromValue(qint64(index)),
                  blobValue(parts[index])}))
            return XoFailed;
    }
    return XoOk;
}

XoResult EoStore::topLevelPart(std::int64_t topLevelRowId, std::uint32_t index,
                               std::optional<QByteArray>& part)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!run(query,
             QStringLiteral("SELECT data FROM eo_top_level_part WHERE top_level_id = ? AND part_index = ?"),
             {QVariant::fromValue(topLevelRowId), QVariant::fromValue(qint64(index))}))
        return XoFailed;
    part.reset();
    if (query.next())
        part = query.value(0).toByteArray();
    return XoOk;
}

XoResult EoStore::topLevelParts(std::int64_t topLevelRowId, std::vector<QByteArray>& parts)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!run(query,
             QStringLiteral("SELECT data FROM eo_top_level_part WHERE top_level_id = ? ORDER BY part_index"),
             {QVariant::fromValue(topLevelRowId)}))
        return XoFailed;
    parts.clear();
    while (query.next())
        parts.push_back(query.value(0).toByteArray());
    return XoOk;
}

XoResult EoStore::setPartCount(std::int64_t topLevelRowId, std::uint32_t partCount)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return run(query, QStringLiteral("UPDATE eo_top_level SET part_count = ? WHERE id = ?"),
               {QVariant::fromValue(qint64(partCount)), QVariant::fromValue(topLevelRowId)})
               ? XoOk
               : XoFailed;
}

XoResult EoStore::isDenied(const QString& user, const QString& className, const QString& objectName, int mode,
                           bool& denied)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!run(query,
             QStringLiteral("SELECT 1 FROM eo_access_rule"
                            " WHERE user_name = ? AND class_name = ? AND object_key = ? AND mode = ?"),
             {user, className, nameKey(objectName), mode}))
        return XoFailed;
    denied = query.next();
    return XoOk;
}

XoResult EoStore::addDenyRule(const QString& user, const QString& className, const QString& objectName,
                              int mode)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return run(query,
               QStringLiteral("INSERT OR IGNORE INTO eo_access_rule (user_name, class_name, object_key, mode)"
                              " VALUES (?, ?, ?, ?)"),
               {user, className, nameKey(objectName), mode})
               ? XoOk
               : XoFailed;
}

bool EoStore::run(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql)) {
        queryFailed(query);
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        queryFailed(query);
        return false;
    }
    return true;
}

XoResult EoStore::queryFailed(const QSqlQuery& query)
{
    return fail(XoFailed, QStringLiteral("EO database %1: %2").arg(m_filePath, query.lastError().text()));
}

XoResult EoStore::fail(XoResult result, const QString& message)
{
    m_lastError = message;
    return result;
}

} // namespace qel::objectmodel
