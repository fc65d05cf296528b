#pragma once

#include "platform/SqlConnection.h"
#include "platform/StatusSink.h"
#include "security/SecurityConnector.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace qel::security {

// Backs up a file security database (kinds MSACCESS and SQLITE) and adds the constraints the
// transfer relies on: RoleID as the roles' primary key, unique role and application names, group
// names unique within an application, object names unique within a group of an application.
class FileDatabaseUpgrade
{
public:
    enum class Outcome {
        ConnectFailed,   // reported
        NotFileDatabase, // nothing done, nothing reported
        BackupFailed,    // reported; no statement run
        Upgraded,        // each constraint added or, where it exists or the rows break it, left alone
    };

    using Clock = std::function<QDateTime()>;

    FileDatabaseUpgrade(SecurityConnector& connector, platform::StatusSink& status,
                        Clock now = &QDateTime::currentDateTime)
        : m_connector(connector), m_status(status), m_now(std::move(now))
    {
    }

    Outcome UpgradeAccessDatabase();

private:
    // The database file of the open connection.
    QString databaseFile(const platform::SqlConnection& connection) const;

    SecurityConnector& m_connector;
    platform::StatusSink& m_status;
    Clock m_now;
};

} // namespace qel::security
