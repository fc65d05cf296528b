#pragma once

#include "RecordingStatusSink.h"
#include "TempQelHome.h"
#include "components/objectmodel/EoAdmin.h"
#include "platform/Machine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qel::objectmodel::test {

// A throwaway machine with an EO database "plant" (the current one) on the local server.
class EoTestDatabase : public ::testing::Test
{
public:
    static constexpr const char* kDatabase = "plant";
    // Two libraries: "Plant-Units" with types Pump (1) and Valve (2) and the TopLevel Pump "Line-1"
    // (3 parts stored, PartCount 5), and "aux" without types.
    static const QByteArray kContent;
    static constexpr const char* kPlantUnitsGuid = "{1A2B3C4D-0000-4000-8000-00000000000A}";

protected:
    EoTestDatabase();

    EoAdmin admin() { return EoAdmin(m_machine, m_sink); }
    // Creates and fills a database, failing the test when that does not work.
    void createDatabase(const QString& database, const QString& server = QString());
    void load(const QByteArray& json, const QString& database = QString(kDatabase),
              const QString& server = QString());
    // Everything in the database, to tell whether a refused call changed anything.
    QByteArray dump(const QString& database = QString(kDatabase), const QString& server = QString());

    qel::test::TempQelHome m_home;
    platform::Machine m_machine;
    platform::Registry m_registry;
    qel::test::RecordingStatusSink m_sink;
};

} // namespace qel::objectmodel::test
