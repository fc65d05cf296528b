#pragma once

#include "components/objectmodel/XoOutcome.h"

#include <QString>
#include <QUuid>

namespace qel::objectmodel {

// What an .eol file says about its library: the GUID at offset 8 and, when the file carries them,
// the database and server names that follow at offset 24.
struct EolReference
{
    QUuid guid;
    QString database;
    QString server;

    // XoNotFound for a missing file, XoMalformedData for one without the signature or with a
    // truncated GUID or name block.
    static XoOutcome read(const QString& path, EolReference& reference);
};

} // namespace qel::objectmodel
