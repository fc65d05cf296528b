#pragma once

#include <QString>

#include <memory>

namespace qel::platform {

class RegistryStore;

// The machine registry store: one SQLite file shared by every process of the machine.
// A cheap value naming the file; keys opened through it talk to that file.
class Registry
{
public:
    explicit Registry(QString storeFile);

    const QString& storeFile() const { return m_storeFile; }

    // Whether the effective user may change the store: write permission on the file or, before
    // the first write has created it, on the nearest existing folder above it.
    bool isWritable() const;
    // Why the store file cannot be reached (a folder on its way that this user may not enter, for
    // example); empty when it can, or when it simply does not exist yet.
    QString unreachableReason() const;

    // The store of the RegistryTransaction this value came from while that transaction is open:
    // keys opened through it read and write inside the transaction. Null otherwise.
    std::shared_ptr<RegistryStore> transactionStore() const { return m_transaction.lock(); }

private:
    friend class RegistryTransaction;

    QString m_storeFile;
    std::weak_ptr<RegistryStore> m_transaction;
};

} // namespace qel::platform
