#include "platform/Privileges.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <grp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace qel::platform {

namespace {

constexpr const char* kAdministratorGroups[] = {"sudo", "wheel", "admin"};
constexpr char kElevator[] = "pkexec";
constexpr char kEnvProgram[] = "env";
// pkexec clears the environment; a window needs these to find the user's display.
// pkexec starts the program with a clean environment: pass on what it needs to reach the display
// and to find the machine state it was started for.
constexpr const char* kPassedVariables[] = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                            "QEL_HOME"};
constexpr const char* k64BitMachines[] = {"x86_64", "aarch64"};
constexpr char kOwnExecutable[] = "/proc/self/exe";
constexpr long kGroupBufferFallback = 16384;

QString groupName(gid_t gid)
{
    const long suggested = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? suggested : kGroupBufferFallback);
    group entry{};
    group* found = nullptr;
    int error = 0;
    while ((error = getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return error == 0 && found ? QString::fromLocal8Bit(found->gr_name) : QString();
}

bool kernelIs64Bit()
{
    utsname system{};
    if (uname(&system) != 0)
        return false;
    for (const char* machine : k64BitMachines) {
        if (std::strcmp(system.machine, machine) == 0)
            return true;
    }
    return false;
}

} // namespace

UserIdentity currentUser()
{
    UserIdentity user;
    user.uid = geteuid();
    std::vector<gid_t> gids(std::max(getgroups(0, nullptr), 0));
    gids.resize(std::max(getgroups(int(gids.size()), gids.data()), 0));
    gids.push_back(getegid());
    for (const gid_t gid : gids) {
        const QString name = groupName(gid);
        if (!name.isEmpty() && !user.groups.contains(name))
            user.groups << name;
    }
    return user;
}

bool IsAdministrator(const UserIdentity& user)
{
    if (user.uid == 0)
        return true;
    for (const char* group : kAdministratorGroups) {
        if (user.groups.contains(QLatin1String(group)))
            return true;
    }
    return false;
}

bool IsAdministrator()
{
    return IsAdministrator(currentUser());
}

bool RelaunchElevated(const QString& argument)
{
    const QString self = QFile::symLinkTarget(QString::fromLatin1(kOwnExecutable));
    if (self.isEmpty())
        return false;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList arguments{QString::fromLatin1(kEnvProgram)};
    for (const char* variable : kPassedVariables) {
        const QString name = QString::fromLatin1(variable);
        if (environment.contains(name))
            arguments << name + u'=' + environment.value(name);
    }
    arguments << self << argument;
    return QProcess::startDetached(QString::fromLatin1(kElevator), arguments);
}

bool IsWow64()
{
    return sizeof(void*) == 4 && kernelIs64Bit();
}

} // namespace qel::platform
