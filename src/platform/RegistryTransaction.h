#pragma once

#include "platform/Registry.h"
#include "platform/RegistryKey.h"

#include <memory>
#include <optional>

namespace qel::platform {

class RegistryStore;
class SqlTransaction;

// Several key operations as one change of the store: keys opened through registry() read and
// write inside one write transaction, which holds the store's write lock from its start to its
// end. Another process therefore never sees half of it, nor changes what it read before it
// writes; a process killed part-way leaves the store as it was. Rolled back unless committed.
//
// Without write permission on the store (or when the store cannot be opened) the transaction is
// not active and registry() is the plain registry, whose changes then fail one by one as usual.
class RegistryTransaction
{
public:
    explicit RegistryTransaction(const Registry& registry);
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    bool isActive() const;
    const Registry& registry() const { return m_registry; }
    // Ok, or Failed when the changes could not be made durable (they are then all undone).
    RegStatus commit();

private:
    std::shared_ptr<RegistryStore> m_store;
    std::unique_ptr<SqlTransaction> m_transaction; // ends before the store closes
    Registry m_registry;
};

} // namespace qel::platform
