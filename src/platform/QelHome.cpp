#include "platform/QelHome.h"

namespace qel::platform {

namespace {
constexpr char kHomeVariable[] = "QEL_HOME";
constexpr char kDefaultHome[] = "/var/lib/qeltools";
} // namespace

QString qelHome()
{
    const QString home = qEnvironmentVariable(kHomeVariable);
    return home.isEmpty() ? QString::fromLatin1(kDefaultHome) : home;
}

} // namespace qel::platform
