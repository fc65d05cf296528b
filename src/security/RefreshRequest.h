#pragma once

#include "platform/ProgressSink.h"
#include "platform/Registry.h"
#include "security/HttpSession.h"

#include <QString>

#include <optional>

namespace qel::security {

// Tells the security server that the security tables changed, so that it reads them again. The
// server's address is the machine's "URL" setting (HKLM\SOFTWARE\Tarnwick\QEL); without it nothing
// is sent.
class RefreshRequest
{
public:
    explicit RefreshRequest(platform::Registry registry, HttpLimits limits = {})
        : m_registry(std::move(registry)), m_limits(limits)
    {
    }

    // The address, when "URL" is a string value (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ, whose first
    // string counts) of at most 256 bytes; nullopt otherwise.
    std::optional<QString> serverAddress() const;

    // Posts the refresh to the address; the server's answer is not looked at. false when there is
    // no address and nothing was sent. `progress` is pulsed while the server is awaited.
    bool send(platform::ProgressSink& progress) const;

private:
    platform::Registry m_registry;
    HttpLimits m_limits;
};

} // namespace qel::security
