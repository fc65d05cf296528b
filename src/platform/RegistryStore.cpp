#include "platform/RegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace qel::platform {

namespace {

Q_LOGGING_CATEGORY(lcRegistry, "qel.registry")

constexpr char kDriver[] = "QSQLITE";
constexpr char kConnectionPrefix[] = "qel.registry.";
constexpr char kMemoryDatabase[] = ":memory:";
constexpr char kWriteOptions[] = "QSQLITE_BUSY_TIMEOUT=10000";
constexpr char kReadOptions[] = "QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY";
constexpr char kDriverHandleType[] = "sqlite3*";
constexpr int kSchemaVersion = 1;

struct FixedKey
{
    qint64 id;
    qint64 parent;
    const char* name;
};

// As on a Windows machine, SOFTWARE\Classes exists from the start in both views.
constexpr qint64 kSoftware64 = 1;
constexpr qint64 kSoftware32 = 3;
constexpr FixedKey kFixedKeys[] = {
    {kSoftware64, RegistryStore::kMachineRoot64, "SOFTWARE"},
    {RegistryStore::kClassesRoot64, kSoftware64, "Classes"},
    {kSoftware32, RegistryStore::kMachineRoot32, "SOFTWARE"},
    {RegistryStore::kClassesRoot32, kSoftware32, "Classes"},
};

constexpr const char* kSchema[] = {
    "CREATE TABLE keys (id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, UNIQUE (parent, fold))",
    "CREATE TABLE vals (key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (key, fold)) WITHOUT ROWID",
};

std::atomic<quint64> g_connectionCounter{0};

// Qt binds a null QString or QByteArray as SQL NULL; the default value's name is "" and empty
// data is zero bytes, never NULL.
QString nonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QByteArray nonNull(const QByteArray& bytes)
{
    return bytes.isNull() ? QByteArray("", 0) : bytes;
}

// SQLite's NOCASE folds ASCII only, so names are compared through a folded copy of their own.
QString folded(const QString& name)
{
    return nonNull(name.toCaseFolded());
}

bool isMachineRoot(qint64 id)
{
    return id == RegistryStore::kMachineRoot64 || id == RegistryStore::kMachineRoot32;
}

} // namespace

RegistryStore::RegistryStore(const QString& storeFile, Mode mode)
    : m_storeFile(storeFile), m_connectionName(QString::fromLatin1(kConnectionPrefix) +
                                               QString::number(g_connectionCounter.fetch_add(1)))
{
    if (QFileInfo::exists(storeFile))
        m_open = openFile(mode);
    else if (mode == Mode::Read)
        m_open = connect(QString::fromLatin1(kMemoryDatabase), "") && initialiseSchema();
    else
        m_open = createFile() && openFile(mode);
}

RegistryStore::~RegistryStore()
{
    disconnect();
}

bool RegistryStore::connect(const QString& databaseName, const char* options)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QString::fromLatin1(kDriver), m_connectionName);
    database.setDatabaseName(databaseName);
    database.setConnectOptions(QString::fromLatin1(options));
    if (database.open())
        return true;
    report(database.lastError().text());
    return false;
}

void RegistryStore::disconnect()
{
    {
        // Closing rolls back a transaction that an early return left open.
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// The store is made complete under a temporary name and moved into place only if no other process
// has been faster, so no process ever sees a store without its tables, and the one-off switch to
// WAL (which needs the file to itself) never meets another connection.
bool RegistryStore::createFile()
{
    if (!QDir().mkpath(QFileInfo(m_storeFile).absolutePath())) {
        report(QStringLiteral("cannot create its folder"));
        return false;
    }
    QTemporaryFile file(m_storeFile + QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        report(file.errorString());
        return false;
    }
    file.close();
    // Machine-wide settings, readable by every user, as HKEY_LOCAL_MACHINE is on Windows.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const bool made =
        connect(file.fileName(), kWriteOptions) && run("PRAGMA journal_mode=WAL") && initialiseSchema();
    disconnect();
    if (!made)
        return false;
    // link(2) never replaces: a store that another process put in place meanwhile is kept, and
    // used. (QFile::rename is no help here: when it cannot rename, it copies over the target.)
    const QByteArray from = QFile::encodeName(file.fileName());
    const QByteArray to = QFile::encodeName(m_storeFile);
    const int error = ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
    if (error == 0 || error == EEXIST)
        return true;
    report(QStringLiteral("cannot move the new store into place: %1").arg(qt_error_string(error)));
    return false;
}

bool RegistryStore::openFile(Mode mode)
{
    if (!connect(m_storeFile, mode == Mode::Write ? kWriteOptions : kReadOptions))
        return false;
    const std::optional<int> version = userVersion();
    if (!version)
        return false;
    if (*version != kSchemaVersion) {
        report(QStringLiteral("not a registry store of format %1 (it has %2)")
                   .arg(kSchemaVersion)
                   .arg(*version));
        return false;
    }
    return keepWalFiles();
}

bool RegistryStore::initialiseSchema()
{
    for (const char* statement : kSchema) {
        if (!run(statement))
            return false;
    }
    for (const FixedKey& key : kFixedKeys) {
        const QString name = QString::fromLatin1(key.name);
        if (!run("INSERT INTO keys (id, parent, name, fold) VALUES (?, ?, ?, ?)",
                 {key.id, key.parent, name, folded(name)}))
            return false;
    }
    return run(QByteArray("PRAGMA user_version = " + QByteArray::number(kSchemaVersion)).constData())
        .has_value();
}

// WAL needs the -wal and -shm files beside the store. A user without write permission on the
// folder cannot create them, but can read through them when they are there; SQLite deletes them
// when the last connection closes unless told to keep them.
bool RegistryStore::keepWalFiles()
{
    const QVariant handle = QSqlDatabase::database(m_connectionName, false).driver()->handle();
    int keep = 1;
    if (qstrcmp(handle.typeName(), kDriverHandleType) != 0 ||
        sqlite3_file_control(*static_cast<sqlite3* const*>(handle.constData()), "main",
                             SQLITE_FCNTL_PERSIST_WAL, &keep) != SQLITE_OK) {
        report(QStringLiteral("cannot keep the write-ahead log files"));
        return false;
    }
    return true;
}

std::optional<int> RegistryStore::userVersion()
{
    std::optional<QSqlQuery> query = run("PRAGMA user_version");
    if (!query || !query->next())
        return std::nullopt;
    return query->value(0).toInt();
}

std::optional<QSqlQuery> RegistryStore::run(const char* sql, std::initializer_list<QVariant> values)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    if (!query.prepare(QString::fromLatin1(sql))) {
        report(query.lastError().text());
        return std::nullopt;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        report(query.lastError().text());
        return std::nullopt;
    }
    return query;
}

void RegistryStore::report(const QString& what) const
{
    qCWarning(lcRegistry).noquote() << "registry store" << m_storeFile << ":" << what;
}

RegStatus RegistryStore::begin()
{
    return run("BEGIN IMMEDIATE") ? RegStatus::Ok : RegStatus::Failed;
}

RegStatus RegistryStore::commit()
{
    return run("COMMIT") ? RegStatus::Ok : RegStatus::Failed;
}

void RegistryStore::rollback()
{
    run("ROLLBACK");
}

bool RegistryStore::isFixedKey(qint64 id)
{
    return isMachineRoot(id) || std::any_of(std::begin(kFixedKeys), std::end(kFixedKeys),
                                            [id](const FixedKey& key) { return key.id == id; });
}

RegStatus RegistryStore::keyExists(qint64 id)
{
    if (isMachineRoot(id))
        return RegStatus::Ok;
    std::optional<QSqlQuery> query = run("SELECT 1 FROM keys WHERE id = ?", {id});
    if (!query)
        return RegStatus::Failed;
    return query->next() ? RegStatus::Ok : RegStatus::NotFound;
}

RegStatus RegistryStore::findKey(qint64 parent, const QString& name, qint64* id, QString* storedName)
{
    std::optional<QSqlQuery> query =
        run("SELECT id, name FROM keys WHERE parent = ? AND fold = ?", {parent, folded(name)});
    if (!query)
        return RegStatus::Failed;
    if (!query->next())
        return RegStatus::NotFound;
    *id = query->value(0).toLongLong();
    *storedName = query->value(1).toString();
    return RegStatus::Ok;
}

RegStatus RegistryStore::insertKey(qint64 parent, const QString& name, qint64* id)
{
    std::optional<QSqlQuery> query =
        run("INSERT INTO keys (parent, name, fold) VALUES (?, ?, ?)", {parent, name, folded(name)});
    if (!query)
        return RegStatus::Failed;
    *id = query->lastInsertId().toLongLong();
    return RegStatus::Ok;
}

RegStatus RegistryStore::hasSubKeys(qint64 id, bool* any)
{
    std::optional<QSqlQuery> query = run("SELECT EXISTS (SELECT 1 FROM keys WHERE parent = ?)", {id});
    if (!query || !query->next())
        return RegStatus::Failed;
    *any = query->value(0).toBool();
    return RegStatus::Ok;
}

RegStatus RegistryStore::deleteKey(qint64 id)
{
    return run("DELETE FROM vals WHERE key = ?", {id}) && run("DELETE FROM keys WHERE id = ?", {id})
               ? RegStatus::Ok
               : RegStatus::Failed;
}

RegStatus RegistryStore::subKeyAt(qint64 parent, std::uint32_t index, QString* name)
{
    std::optional<QSqlQuery> query =
        run("SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?", {parent, qint64(index)});
    if (!query)
        return RegStatus::Failed;
    if (!query->next())
        return RegStatus::NoMoreItems;
    *name = query->value(0).toString();
    return RegStatus::Ok;
}

RegStatus RegistryStore::readValue(qint64 key, const QString& name, std::uint32_t* type, QByteArray* data)
{
    std::optional<QSqlQuery> query =
        run("SELECT type, data FROM vals WHERE key = ? AND fold = ?", {key, folded(name)});
    if (!query)
        return RegStatus::Failed;
    if (!query->next())
        return RegStatus::NotFound;
    *type = std::uint32_t(query->value(0).toLongLong());
    *data = query->value(1).toByteArray();
    return RegStatus::Ok;
}

RegStatus RegistryStore::writeValue(qint64 key, const QString& name, std::uint32_t type,
                                    const QByteArray& data)
{
    return run("INSERT INTO vals (key, name, fold, type, data) VALUES (?, ?, ?, ?, ?)"
               " ON CONFLICT (key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
               {key, nonNull(name), folded(name), qint64(type), nonNull(data)})
               ? RegStatus::Ok
               : RegStatus::Failed;
}

RegStatus RegistryStore::removeValue(qint64 key, const QString& name)
{
    std::optional<QSqlQuery> query = run("DELETE FROM vals WHERE key = ? AND fold = ?", {key, folded(name)});
    if (!query)
        return RegStatus::Failed;
    return query->numRowsAffected() > 0 ? RegStatus::Ok : RegStatus::NotFound;
}

RegStatus RegistryStore::valueAt(qint64 key, std::uint32_t index, QString* name, std::uint32_t* type,
                                 QByteArray* data)
{
    std::optional<QSqlQuery> query =
        run("SELECT name, type, data FROM vals WHERE key = ? ORDER BY fold LIMIT 1 OFFSET ?",
            {key, qint64(index)});
    if (!query)
        return RegStatus::Failed;
    if (!query->next())
        return RegStatus::NoMoreItems;
    *name = query->value(0).toString();
    *type = std::uint32_t(query->value(1).toLongLong());
    *data = query->value(2).toByteArray();
    return RegStatus::Ok;
}

} // namespace qel::platform
