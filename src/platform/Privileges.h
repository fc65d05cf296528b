#pragma once

#include <QString>
#include <QStringList>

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
// Starts this program again through pkexec with the given argument, passing the display
// environment; does not wait. False when it could not be started.
bool RelaunchElevated(const QString& argument);
// True only for a 32-bit build on a 64-bit kernel.
bool IsWow64();

} // namespace qel::platform
