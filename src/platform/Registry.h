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

private:
    QString m_storeFile;
};

} // namespace qel::platform
