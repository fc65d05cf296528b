#pragma once

#include <QString>

namespace qel::platform {

// A systemd unit driven through systemctl ($QEL_SYSTEMCTL overrides the program).
class ServiceControl
{
public:
    enum class State { Stopped, Running, Transitioning, Unknown };

    explicit ServiceControl(QString unitName);

    // Both ask systemd and return at once; state() tells how the unit got on.
    bool stop();
    bool start();
    // The unit's ActiveState: inactive/failed -> Stopped, active -> Running,
    // activating/deactivating/reloading -> Transitioning; Unknown when systemctl fails.
    State state() const;

private:
    QString m_unitName;
};

} // namespace qel::platform
