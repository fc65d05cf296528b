#pragma once

#include "components/objectmodel/XoResult.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qel::objectmodel {

// A collection read one item at a time, as through IEnumVARIANT: Next gives XoOk and the item
// while there is one, then XoFalse. The items are a snapshot taken by the call that made it.
template <typename T> class XoCollection
{
public:
    XoCollection() = default;
    explicit XoCollection(std::vector<T> items) : m_items(std::move(items)) {}

    XoResult Count(std::int32_t& count) const
    {
        count = static_cast<std::int32_t>(m_items.size());
        return XoOk;
    }

    XoResult Next(T& item)
    {
        if (m_next >= m_items.size())
            return XoFalse;
        item = m_items[m_next++];
        return XoOk;
    }

private:
    std::vector<T> m_items;
    std::size_t m_next = 0;
};

} // namespace qel::objectmodel
