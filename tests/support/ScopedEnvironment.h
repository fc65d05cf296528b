#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace qel::test {

// Sets or unsets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // nullopt unsets the variable.
    void set(const char* name, const std::optional<QByteArray>& value);

private:
    QList<QPair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace qel::test
