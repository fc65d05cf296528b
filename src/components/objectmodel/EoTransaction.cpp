#include "components/objectmodel/EoTransaction.h"

#include "components/objectmodel/EoStore.h"

namespace qel::objectmodel {

EoTransaction::EoTransaction(EoStore& store, Kind kind)
    : m_store(store), m_started(store.begin(kind == Kind::Write))
{
    m_open = xoSucceeded(m_started);
}

EoTransaction::~EoTransaction()
{
    if (m_open)
        m_store.rollback();
}

XoResult EoTransaction::commit()
{
    if (!m_open)
        return XoWrongState;
    m_open = false;
    const XoResult result = m_store.commit();
    if (xoFailed(result))
        m_store.rollback();
    return result;
}

} // namespace qel::objectmodel
