#pragma once

#include "XoResult.h"

namespace qel::objectmodel {

class EoStore;

// A write transaction that is rolled back unless committed.
class EoTransaction
{
public:
    explicit EoTransaction(EoStore& store);
    ~EoTransaction();
    EoTransaction(const EoTransaction&) = delete;
    EoTransaction& operator=(const EoTransaction&) = delete;

    // The result of beginning it; nothing may be written after a failure.
    XoResult started() const { return m_started; }
    XoResult commit();

private:
    EoStore& m_store;
    XoResult m_started;
    bool m_open = false;
};

} // namespace qel::objectmodel
