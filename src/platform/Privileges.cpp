#include "platform/Privileges.h"

#include <QFile>
#include <QXmlStreamReader>

#include <grp.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

namespace qel::platform {

namespace {

constexpr const char* kAdministratorGroups[] = {"sudo", "wheel", "admin"};
constexpr char kElevator[] = "pkexec";
constexpr char kEnvProgram[] = "env";
constexpr char kHomeVariable[] = "QEL_HOME";
// pkexec starts the program with a clean environment: pass on what it needs to reach the display
// and to find the machine state it was started for.
constexpr const char* kPassedVariables[] = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                            kHomeVariable};
constexpr char kPolicyAnnotation[] = "annotate";
constexpr char kPolicyKey[] = "key";
constexpr char kExecPathKey[] = "org.freedesktop.policykit.exec.path";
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

// The program that the policy's action runs through pkexec; empty when the file is missing or not
// a policy.
QByteArray policyProgram(const QString& policyFile)
{
    QFile file(policyFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader policy(&file);
    while (!policy.atEnd()) {
        if (policy.readNext() == QXmlStreamReader::StartElement &&
            policy.name() == QLatin1String(kPolicyAnnotation) &&
            policy.attributes().value(QLatin1String(kPolicyKey)) == QLatin1String(kExecPathKey))
            return policy.readElementText().trimmed().toUtf8();
    }
    return {};
}

// The file a path leads to, links resolved; empty when there is none.
QByteArray canonicalPath(const QByteArray& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.constData(), nullptr),
                                                               &std::free);
    return resolved ? QByteArray(resolved.get()) : QByteArray();
}

QByteArray ownExecutable()
{
    char path[PATH_MAX];
    const ssize_t length = readlink(kOwnExecutable, path, sizeof path);
    return length > 0 && length < ssize_t(sizeof path) ? QByteArray(path, length) : QByteArray();
}

// Started with the bytes as they are: a path that is not UTF-8 reaches the new process unchanged.
bool startDetached(const QByteArrayList& command)
{
    std::vector<char*> argv;
    for (const QByteArray& argument : command)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv.front(), nullptr, nullptr, argv.data(), environ) == 0;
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

QByteArrayList elevatedCommand(const QByteArray& self, const QString& policyFile, const QByteArray& argument)
{
    const QByteArray installed = policyProgram(policyFile);
    const QByteArray program = canonicalPath(self);
    if (!installed.isEmpty() && !program.isEmpty() && canonicalPath(installed) == program) {
        QByteArrayList command{kElevator, installed, argument};
        const QByteArray home = qgetenv(kHomeVariable);
        if (!home.isEmpty())
            command << kElevatedHomePrefix + home;
        return command;
    }
    QByteArrayList command{kElevator, kEnvProgram};
    for (const char* variable : kPassedVariables) {
        if (qEnvironmentVariableIsSet(variable))
            command << variable + QByteArray("=") + qgetenv(variable);
    }
    return command << self << argument;
}

std::optional<QByteArray> elevatedHome(const QByteArrayList& arguments, const QByteArray& argument)
{
    if (arguments.size() != 2 || arguments.front() != argument ||
        !arguments.back().startsWith(kElevatedHomePrefix))
        return std::nullopt;
    const QByteArray home = arguments.back().mid(qsizetype(std::strlen(kElevatedHomePrefix)));
    return home.isEmpty() ? std::nullopt : std::optional<QByteArray>(home);
}

bool RelaunchElevated(const QString& argument)
{
    const QByteArray self = ownExecutable();
    if (self.isEmpty())
        return false;
    return startDetached(elevatedCommand(self, QString::fromLatin1(kPolkitPolicy), argument.toUtf8()));
}

bool IsWow64()
{
    return sizeof(void*) == 4 && kernelIs64Bit();
}

} // namespace qel::platform
