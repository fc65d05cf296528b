#include "eo/LibraryListFill.h"

#include "eo/LibraryNames.h"
#include "ui/CStatusPage.h"
#include "ui/DropDownList.h"

namespace qel::eo {

namespace {

constexpr auto kCannotListLibraries = "Cannot list the libraries of the database %1";

} // namespace

void fillLibraryNames(const platform::Machine& machine, app::CStatusPage& page, app::DropDownList& list)
{
    QString server, database;
    page.ReadConnectionFields(server, database);
    if (!list.beginRefill({server, database}))
        return;
    QStringList names;
    QString reason;
    if (!ListLibraryNames(machine, server, database, names, reason)) {
        list.forgetInputs();
        page.showStatus(QString::fromLatin1(kCannotListLibraries).arg(database) + u'\n' + reason);
        return;
    }
    QList<app::DropDownList::Item> items;
    items.reserve(names.size());
    for (const QString& name : names)
        items.append({name, {}});
    list.setSortedItems(std::move(items));
}

} // namespace qel::eo
