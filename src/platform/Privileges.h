#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qel::platform {

// Who the process runs as, as data so the administrator test needs no real account.
struct UserIdentity
{
    unsigned uid = 0;
    QStringList groups; // names of every group the user belongs to
};

UserIdentity currentUser();
// root, or a member of sudo, wheel or admin.
bool IsAdministrator(const UserIdentity& user);
bool IsAdministrator();
// The polkit action that the package installs for the program. pkexec keeps the display only for a
// program that such an action names.
constexpr char kPolkitPolicy[] = "/usr/share/polkit-1/actions/com.tarnwick.qeltools.policy";
// What follows the elevated copy's argument: the QEL_HOME it is to work on, which pkexec would drop.
constexpr char kElevatedHomePrefix[] = "--qel-home=";

// The command, pkexec first, that starts the program at `self` again as root with `argument`. When the
// action of `policyFile` names `self`, pkexec runs that program itself: polkit asks with the action's
// message and keeps the display, and QEL_HOME follows `argument` as kElevatedHomePrefix + its bytes.
// Otherwise (a build that is not installed) pkexec runs env, which passes the display and QEL_HOME.
QByteArrayList elevatedCommand(const QByteArray& self, const QString& policyFile, const QByteArray& argument);
// The QEL_HOME that elevatedCommand gave the installed program: `arguments` (those after the program
// name) are exactly `argument` and the home. Nothing for any other command line.
std::optional<QByteArray> elevatedHome(const QByteArrayList& arguments, const QByteArray& argument);
// Starts this program again through pkexec (elevatedCommand, with kPolkitPolicy); does not wait.
// False when it could not be started.
bool RelaunchElevated(const QString& argument);
// True only for a 32-bit build on a 64-bit kernel.
bool IsWow64();

} // namespace qel::platform
