#pragma once

#include "platform/OperationContext.h"

#include <QString>
#include <QUuid>

namespace qel::typelib {

// Where an .eol file goes and which database it names.
struct EolTarget
{
    QString path;
    QString server;
    QString database;
    bool writeNames = true;
};

// Writes and registers .eol files: for an EO library of the target database (QelTools -g, the
// "Generate EOL File" page in library mode) or for a GUID typed in (the page in GUID mode).
// Every refusal shows one message and leaves nothing written or registered. Success shows nothing:
// the caller decides.
class TypeLibraryGeneration
{
public:
    explicit TypeLibraryGeneration(const platform::OperationContext& context);

    // QelTools -g: the file carries the target database's names. False for a blank target or a
    // library the database does not hold, and when the file cannot be written.
    bool GenerateForLibrary(const QString& library, const QString& target);
    // The page in library mode. The target must name a file that can be read or created; `guid`
    // receives the library's GUID as soon as it is known, also when the file then cannot be written.
    bool GenerateForLibrary(const QString& library, const EolTarget& target, QUuid& guid);
    // The page in GUID mode: the GUID in braced text (either case); any other text is refused.
    bool GenerateForGuid(const QString& guidText, const EolTarget& target);

private:
    bool fail(const char* message);
    // The page's check of the target: a name that can be read or created, trimmed. Nothing is left
    // behind by the check.
    bool checkTarget(const QString& path);
    bool generate(const QUuid& guid, const EolTarget& target);

    const platform::OperationContext& m_context;
};

} // namespace qel::typelib
