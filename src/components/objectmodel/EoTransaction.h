#pragma once

#include "components/objectmodel/XoResult.h"

namespace qel::objectmodel {

class EoStore;

// A transaction that is rolled back unless committed. A write transaction holds the write lock
// from its start; a read transaction sees one state of the database throughout.
class EoTransaction
{
public:
    enum class Kind { Read, Write };

    explicit EoTransaction(EoStore& store, Kind kind = Kind::Write);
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
