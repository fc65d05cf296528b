#include "platform/RegistryTransaction.h"

#include "platform/RegistryStore.h"
#include "platform/SqlTransaction.h"

namespace qel::platform {

RegistryTransaction::RegistryTransaction(const Registry& registry) : m_registry(registry)
{
    m_store = registry.transactionStore();
    if (!m_store) {
        if (!registry.isWritable())
            return;
        m_store = std::make_shared<RegistryStore>(registry.storeFile(), RegistryStore::Mode::Write);
        if (!m_store->isOpen()) {
            m_store.reset();
            return;
        }
    }
    m_transaction = std::make_unique<SqlTransaction>(m_store->connection());
    if (!m_transaction->started()) {
        m_transaction.reset();
        m_store.reset();
        return;
    }
    m_registry.m_transaction = m_store;
}

RegistryTransaction::~RegistryTransaction()
{
    m_transaction.reset();
}

bool RegistryTransaction::isActive() const
{
    return m_transaction && m_transaction->started();
}

RegStatus RegistryTransaction::commit()
{
    if (!isActive())
        return RegStatus::Failed;
    return m_transaction->commit() ? RegStatus::Ok : RegStatus::Failed;
}

} // namespace qel::platform
