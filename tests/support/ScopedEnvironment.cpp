#include "ScopedEnvironment.h"

#include <QtGlobal>

#include <algorithm>

namespace qel::test {

namespace {

void apply(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

ScopedEnvironment::~ScopedEnvironment()
{
    // Backwards, so that a variable set twice ends with its first saved value.
    std::for_each(m_saved.rbegin(), m_saved.rend(),
                  [](const auto& saved) { apply(saved.first, saved.second); });
}

void ScopedEnvironment::set(const char* name, const std::optional<QByteArray>& value)
{
    m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    apply(name, value);
}

} // namespace qel::test
