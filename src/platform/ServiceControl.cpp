#include "platform/ServiceControl.h"

#include <QProcess>

#include <optional>

namespace qel::platform {

namespace {

constexpr char kSystemctlVariable[] = "QEL_SYSTEMCTL";
constexpr char kSystemctl[] = "systemctl";
// Every call returns without waiting for the unit (stop and start are sent with --no-block); this only
// bounds a systemctl that hangs.
constexpr int kTimeoutMs = 30000;

struct ActiveState
{
    const char* name;
    ServiceControl::State state;
};

constexpr ActiveState kActiveStates[] = {
    {"active", ServiceControl::State::Running},
    {"inactive", ServiceControl::State::Stopped},
    {"failed", ServiceControl::State::Stopped},
    {"activating", ServiceControl::State::Transitioning},
    {"deactivating", ServiceControl::State::Transitioning},
    {"reloading", ServiceControl::State::Transitioning},
};

// Runs systemctl and gives its output, or nullopt when it could not run or did not succeed.
std::optional<QByteArray> systemctl(const QStringList& arguments)
{
    const QString configured = qEnvironmentVariable(kSystemctlVariable);
    QProcess process;
    // systemctl explains its own failures; they belong on our standard error.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(configured.isEmpty() ? QString::fromLatin1(kSystemctl) : configured, arguments);
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace

ServiceControl::ServiceControl(QString unitName) : m_unitName(std::move(unitName)) {}

bool ServiceControl::stop()
{
    // Ask and return at once: the caller polls the unit's state with its own patience.
    return systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), m_unitName}).has_value();
}

bool ServiceControl::start()
{
    // As for stop: a slow unit must not hold the window; the caller polls for the outcome.
    return systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), m_unitName}).has_value();
}

ServiceControl::State ServiceControl::state() const
{
    const std::optional<QByteArray> output =
        systemctl({QStringLiteral("show"), QStringLiteral("-p"), QStringLiteral("ActiveState"),
                   QStringLiteral("--value"), m_unitName});
    if (!output)
        return State::Unknown;
    const QByteArray value = output->trimmed();
    for (const ActiveState& known : kActiveStates) {
        if (value == known.name)
            return known.state;
    }
    return State::Unknown;
}

} // namespace qel::platform
