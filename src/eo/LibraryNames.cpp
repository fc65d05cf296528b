#include "eo/LibraryNames.h"

#include "components/objectmodel/XoManager.h"
#include "platform/Logging.h"

namespace qel::eo {

using objectmodel::xoFailed;

bool ListLibraryNames(const platform::Machine& machine, const QString& server, const QString& database,
                      QStringList& names, QString& reason)
{
    objectmodel::XoManager manager(machine);
    manager.putServerName(server);
    manager.putDatabaseName(database);
    objectmodel::XoLibraries libraries;
    if (xoFailed(manager.GetLibraries(libraries))) {
        qCWarning(lcEo) << "Cannot list the libraries of" << database << "on" << server << ":"
                        << manager.lastError();
        reason = manager.lastError();
        return false;
    }
    QStringList listed;
    objectmodel::XoLibrary library;
    while (libraries.Next(library) == objectmodel::XoOk) {
        QString name;
        library.Name(name);
        listed << name;
    }
    names << listed;
    return true;
}

} // namespace qel::eo
