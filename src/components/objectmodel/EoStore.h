#pragma once

#include "components/objectmodel/EoLibraryRow.h"
#include "components/objectmodel/EoLocation.h"
#include "components/objectmodel/EoTopLevelRow.h"
#include "components/objectmodel/EoTypeRow.h"
#include "components/objectmodel/XoResult.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

class QSqlQuery;

namespace qel::objectmodel {

// All SQL of the component: one open EO database, through a connection of its own that lives as
// long as the object. Names are unique per library (libraries: per database) without regard to
// case; the case-folded name is kept beside the name for that. Writes belong inside an
// EoTransaction.
class EoStore
{
public:
    EoStore();
    ~EoStore();
    EoStore(const EoStore&) = delete;
    EoStore& operator=(const EoStore&) = delete;

    // Makes a new, empty EO database at the location, whole or not at all; XoAlreadyExists when
    // there is one.
    static XoResult create(const EoLocation& location, QString& error);

    // Opens an existing EO database; a missing file is XoNoDatabase and is never created.
    // waitMs: how long a statement waits for another writer's lock (0: the default).
    XoResult open(const EoLocation& location, int waitMs);

    // A write transaction takes the write lock at once; a read one only keeps its snapshot.
    XoResult begin(bool write);
    XoResult commit();
    void rollback();

    XoResult findLibraryByName(const QString& name, std::optional<EoLibraryRow>& library);
    XoResult findLibraryByGuid(const QUuid& guid, std::optional<EoLibraryRow>& library);
    // By name.
    XoResult libraries(std::vector<EoLibraryRow>& libraries);
    // By TypeId; definitions only when asked for.
    XoResult types(std::int64_t libraryRowId, bool withDefinitions, std::vector<EoTypeRow>& types);
    // Stores the library and its types; fills in their row ids.
    XoResult insertLibrary(EoLibraryRow& library, std::vector<EoTypeRow>& types);

    XoResult findTopLevel(std::int64_t typeRowId, const QString& name,
                          std::optional<EoTopLevelRow>& topLevel);
    // By library name, TypeId and name; only those of one library when libraryRowId is given.
    XoResult topLevels(std::optional<std::int64_t> libraryRowId, std::vector<EoTopLevelRow>& topLevels);
    // Stores the TopLevel (libraryRowId, typeRowId, name, texts, partCount) and its parts 0..n-1.
    XoResult insertTopLevel(EoTopLevelRow& topLevel, const std::vector<QByteArray>& parts);
    XoResult topLevelPart(std::int64_t topLevelRowId, std::uint32_t index, std::optional<QByteArray>& part);
    XoResult topLevelParts(std::int64_t topLevelRowId, std::vector<QByteArray>& parts);
    XoResult setPartCount(std::int64_t topLevelRowId, std::uint32_t partCount);

    XoResult isDenied(const QString& user, const QString& className, const QString& objectName, int mode,
                      bool& denied);
    // Adding a rule that exists already changes nothing.
    XoResult addDenyRule(const QString& user, const QString& className, const QString& objectName, int mode);

    const QString& lastError() const { return m_lastError; }

private:
    bool run(QSqlQuery& query, const QString& sql, const QVariantList& values);
    XoResult fail(XoResult result, const QString& message);
    XoResult queryFailed(const QSqlQuery& query);
    XoResult findLibrary(const QString& where, const QVariant& value, std::optional<EoLibraryRow>& library);

    QString m_connection;
    QString m_filePath;
    QString m_lastError;
};

} // namespace qel::objectmodel
