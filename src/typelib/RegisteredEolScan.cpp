#include "typelib/RegisteredEolScan.h"

#include "components/objectmodel/XoManager.h"
#include "platform/Logging.h"
#include "platform/RegistryKey.h"
#include "typelib/TypeLibRegistration.h"

#include <QFile>

#include <memory>

namespace qel::typelib {

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegStatus;

namespace {

// A GUID key's name is 38 characters; the Win32 buffer of 40 held it with room to spare.
constexpr qsizetype kGuidKeyNameMaxChars = 39;
// The component looks for the library in the database that the file names, when it names one.
constexpr std::int32_t kUseFileNames = 1;

} // namespace

RegisteredEolScan::RegisteredEolScan(const platform::Machine& machine, platform::ProgressSink& progress)
    : m_machine(machine), m_progress(progress)
{
}

std::vector<RegisteredEol> RegisteredEolScan::scan()
{
    m_progress.open(QString::fromLatin1(kScanTitle));
    std::vector<RegisteredEol> rows;
    RegistryKey typelib;
    if (const RegStatus status = RegistryKey::open(m_machine.registry, platform::RegRoot::ClassesRoot,
                                                   QString::fromLatin1(kTypelibKey), RegAccess::Read,
                                                   platform::RegView::Native, typelib);
        status != RegStatus::Ok) {
        qCWarning(lcRegistry) << "Cannot open the Typelib key:" << platform::regStatusText(status);
        return rows;
    }

    objectmodel::XoManager manager(m_machine);
    const QString firstVersion = QString::fromLatin1(kFirstVersionKey);
    for (std::uint32_t index = 0;; ++index) {
        QString guidText;
        const RegStatus listed = typelib.enumSubKey(index, &guidText, kGuidKeyNameMaxChars);
        if (listed == RegStatus::NoMoreItems)
            break;
        if (listed != RegStatus::Ok && listed != RegStatus::MoreData) {
            qCWarning(lcRegistry) << "Cannot list the Typelib key:" << platform::regStatusText(listed);
            break;
        }
        m_progress.step();
        // A name too long for a GUID is no EO type library; it must not hide the keys after it.
        RegistryKey guidKey;
        QString path;
        if (listed == RegStatus::MoreData ||
            typelib.openSubKey(guidText, RegAccess::Read, guidKey) != RegStatus::Ok ||
            !readVersionFile(guidKey, firstVersion, path))
            continue;

        std::unique_ptr<QFile> file;
        if (!IsEolFile(path, file))
            continue;
        RegisteredEol row{guidText, path, RegisteredEol::Kind::Loaded};
        if (!file) {
            row.kind = RegisteredEol::Kind::FileNotFound;
        } else {
            file.reset();
            objectmodel::XoLibrary library;
            if (objectmodel::xoFailed(manager.OpenLibraryFile(path, kUseFileNames, library))) {
                qCWarning(lcObjectModel)
                    << "Cannot load the library of" << path << ":" << manager.lastError();
                row.kind = RegisteredEol::Kind::Unloadable;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<bool> RegisteredEolScan::remove(const std::vector<RegisteredEol>& rows)
{
    m_progress.open(QString::fromLatin1(kRemovalTitle));
    std::vector<bool> removed(rows.size(), false);
    RegistryKey typelib;
    if (const RegStatus status = openTypelibKey(m_machine.registry, typelib); status != RegStatus::Ok) {
        // Without the key nothing can be removed: every row stays, rather than vanishing from the list.
        qCWarning(lcRegistry) << "Cannot open the Typelib key for writing:"
                              << platform::regStatusText(status);
        return removed;
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const RegisteredEol& row = rows[index];
        if (row.isBroken())
            removed[index] =
                UnregisterTypeLib(&typelib, row.guidText, row.kind == RegisteredEol::Kind::Unloadable);
        m_progress.step();
    }
    return removed;
}

} // namespace qel::typelib
