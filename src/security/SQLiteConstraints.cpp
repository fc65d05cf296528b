#include "security/SQLiteConstraints.h"

#include "platform/Logging.h"
#include "platform/SqlTransaction.h"
#include "security/TransferFiles.h"

#include <QSet>

#include <optional>

namespace qel::security {

namespace {

struct ColumnInfo
{
    QString name;
    QString type;
    bool notNull = false;
    QString defaultSql; // empty: none
    bool inPrimaryKey = false;
};

std::optional<QList<ColumnInfo>> columnsOf(platform::SqlConnection& connection, const QString& table)
{
    std::optional<QSqlQuery> query = connection.run(
        QStringLiteral(
            "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"),
        {table});
    if (!query)
        return std::nullopt;
    QList<ColumnInfo> columns;
    const bool read = connection.forEachRow(*query, [&](const QSqlQuery& row) {
        columns.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toInt() != 0,
                        row.isNull(3) ? QString() : row.value(3).toString(), row.value(4).toInt() != 0});
        return true;
    });
    if (!read)
        return std::nullopt;
    if (columns.isEmpty()) {
        connection.setError(QStringLiteral("The table %1 does not exist.").arg(table));
        return std::nullopt;
    }
    return columns;
}

// The columns of each unique index of the table, in index order; with `inlineOnly` just those of
// UNIQUE constraints written in the table's definition (which have no SQL of their own).
std::optional<QList<QStringList>> uniqueIndexes(platform::SqlConnection& connection, const QString& table,
                                                bool inlineOnly)
{
    std::optional<QSqlQuery> indexes =
        connection.run(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1%1")
                           .arg(inlineOnly ? QStringLiteral(" AND origin = 'u'") : QString()),
                       {table});
    if (!indexes)
        return std::nullopt;
    QStringList names;
    if (!connection.forEachRow(*indexes, [&](const QSqlQuery& row) {
            names << row.value(0).toString();
            return true;
        }))
        return std::nullopt;
    QList<QStringList> result;
    for (const QString& index : names) {
        std::optional<QSqlQuery> columns =
            connection.run(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {index});
        QStringList list;
        if (!columns || !connection.forEachRow(*columns, [&](const QSqlQuery& row) {
                list << row.value(0).toString();
                return true;
            }))
            return std::nullopt;
        result << list;
    }
    return result;
}

QSet<QString> folded(const QStringList& names)
{
    QSet<QString> set;
    for (const QString& name : names)
        set.insert(name.toCaseFolded());
    return set;
}

// The names of `wanted` as the table writes them, quoted; false when one is missing.
bool resolveColumns(const platform::SqlConnection& connection, const QList<ColumnInfo>& columns,
                    const QStringList& wanted, QStringList& quoted, QString& error)
{
    for (const QString& name : wanted) {
        const auto found = std::find_if(columns.cbegin(), columns.cend(), [&](const ColumnInfo& column) {
            return column.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == columns.cend()) {
            error = QStringLiteral("no column %1").arg(name);
            return false;
        }
        quoted << connection.dialect().quoteIdentifier(found->name);
    }
    return true;
}

void report(const char* step, const QString& table, bool added, const QString& error)
{
    if (added)
        qCInfo(lcSecurity).noquote() << step << "added to" << table;
    else
        qCInfo(lcSecurity).noquote() << step << "not added to" << table << ":" << error;
}

} // namespace

bool SQLiteConstraints::addUnique(platform::SqlConnection& connection, const QString& table,
                                  const QStringList& columns, const QString& constraint, QString& error)
{
    const std::optional<QList<ColumnInfo>> existing = columnsOf(connection, table);
    const std::optional<QList<QStringList>> unique = uniqueIndexes(connection, table, false);
    QStringList quoted;
    if (!existing || !unique) {
        error = connection.lastError();
        return false;
    }
    if (!resolveColumns(connection, *existing, columns, quoted, error))
        return false;
    const QSet<QString> wanted = folded(columns);
    if (std::any_of(unique->cbegin(), unique->cend(),
                    [&](const QStringList& index) { return folded(index) == wanted; })) {
        error = QStringLiteral("a unique index on these columns exists");
        return false;
    }
    if (!connection.exec(
            QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                .arg(connection.dialect().quoteIdentifier(constraint), table, quoted.join(u',')))) {
        error = connection.lastError();
        return false;
    }
    return true;
}

bool SQLiteConstraints::addPrimaryKey(platform::SqlConnection& connection, const QString& table,
                                      const QString& column, const QString& constraint,
                                      const QString& columnType, QString& error)
{
    const std::optional<QList<ColumnInfo>> columns = columnsOf(connection, table);
    if (!columns) {
        error = connection.lastError();
        return false;
    }
    if (std::any_of(columns->cbegin(), columns->cend(), [](const ColumnInfo& c) { return c.inPrimaryKey; })) {
        error = QStringLiteral("the table has a primary key");
        return false;
    }
    QStringList key;
    if (!resolveColumns(connection, *columns, {column}, key, error))
        return false;
    std::optional<QSqlQuery> indexQuery = connection.run(
        QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"),
        {table});
    QStringList indexes;
    if (!indexQuery || !connection.forEachRow(*indexQuery, [&](const QSqlQuery& row) {
            indexes << row.value(0).toString();
            return true;
        })) {
        error = connection.lastError();
        return false;
    }
    const std::optional<QList<QStringList>> inlineUnique = uniqueIndexes(connection, table, true);
    if (!inlineUnique) {
        error = connection.lastError();
        return false;
    }

    // The table as it was, with the key column retyped and the key and the inline unique constraints
    // added (the explicit indexes are made again after the rename).
    const platform::SqlDialect& dialect = connection.dialect();
    QStringList definitions;
    QStringList names;
    for (const ColumnInfo& info : *columns) {
        const bool isKey = dialect.quoteIdentifier(info.name) == key.front();
        QString definition = dialect.quoteIdentifier(info.name) + u' ' + (isKey ? columnType : info.type);
        if (info.notNull || isKey)
            definition += QStringLiteral(" NOT NULL");
        if (!info.defaultSql.isEmpty())
            definition += QStringLiteral(" DEFAULT ") + info.defaultSql;
        definitions << definition;
        names << dialect.quoteIdentifier(info.name);
    }
    definitions << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                       .arg(dialect.quoteIdentifier(constraint), key.front());
    const QString rebuilt = table + QStringLiteral("_qel_rebuild");
    platform::SqlTransaction transaction(connection);
    const QString columnList = names.join(u',');
    bool done =
        transaction.started() &&
        connection.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(rebuilt, definitions.join(u','))) &&
        connection.exec(
            QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(rebuilt, columnList, table)) &&
        connection.exec(QStringLiteral("DROP TABLE %1").arg(table)) &&
        connection.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, table));
    for (const QString& index : indexes)
        done = done && connection.exec(index);
    // Inline unique constraints live in automatic indexes without SQL: made again as unique indexes.
    int made = 0;
    for (const QStringList& index : *inlineUnique) {
        QStringList quoted;
        for (const QString& name : index)
            quoted << dialect.quoteIdentifier(name);
        const QString name = QStringLiteral("%1_unique_%2").arg(table).arg(++made);
        done = done && connection.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                           .arg(dialect.quoteIdentifier(name), table, quoted.join(u',')));
    }
    if (!done || !transaction.commit()) {
        error = connection.lastError();
        return false;
    }
    return true;
}

void SQLiteConstraints::addAll(platform::SqlConnection& connection)
{
    QString error;
    const QString roles = QString::fromLatin1(kRolesTable);
    report("PK_KVTROLE", roles,
           addPrimaryKey(connection, roles, QStringLiteral("RoleID"), QStringLiteral("PK_KVTROLE"),
                         QStringLiteral("VARCHAR(40)"), error),
           error);
    struct Unique
    {
        const char* table;
        QStringList columns;
        const char* name;
    };
    const Unique uniques[] = {
        {kRolesTable, {QStringLiteral("RoleName")}, "UC_ROLENAME"},
        {kApplicationsTable, {QStringLiteral("ApplName")}, "UC_APPLNAME"},
        {kGroupsTable, {QStringLiteral("ApplID"), QStringLiteral("GroupName")}, "UC_GROUP"},
        {kObjectsTable,
         {QStringLiteral("ApplID"), QStringLiteral("GroupID"), QStringLiteral("SecObjName")},
         "UC_SECOBJ"},
    };
    for (const Unique& unique : uniques) {
        const QString table = QString::fromLatin1(unique.table);
        report(unique.name, table,
               addUnique(connection, table, unique.columns, QString::fromLatin1(unique.name), error), error);
    }
}

} // namespace qel::security
