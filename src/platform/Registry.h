#pragma once

#include <QString>

namespace qel::platform {

// The machine registry store: one SQLite file shared by every process of the machine.
// A cheap value naming the file; keys opened through it talk to that file.
class Registry
{
public:
    explicit Registry(QString storeFile);

    // $QEL_HOME/registry.db
    static Registry machine();

    const QString& storeFile() const { return m_storeFile; }

    // Whether the effective user may change the store: write permission on the file or, before
    // the first write has created it, on the nearest existing folder above it.
    bool isWritable() const;

private:
    QString m_storeFile;
};

} // namespace qel::platform
