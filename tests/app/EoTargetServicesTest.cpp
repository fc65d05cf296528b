// The access checks of the window and of a one-shot action: how long they keep the access rules'
// database open.
#include "app/EoTargetServices.h"

#include "EoTestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qel::app {
namespace {

class EoTargetServicesTest : public objectmodel::test::EoTestDatabase
{
protected:
    // How many descriptors of this process have the EO database's file open.
    int openDatabaseFiles() const
    {
        const QString file =
            QFileInfo(m_home.filePath(QStringLiteral("eo/%1.eodb").arg(kDatabase))).canonicalFilePath();
        int count = 0;
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::Files | QDir::System))
            count += descriptor.symLinkTarget() == file ? 1 : 0;
        return count;
    }
    bool check(const EoTargetServices& services, const char* library) const
    {
        return services.CheckAccess(QString::fromLatin1(library), QStringLiteral("XoLibrary"), 1);
    }

    const platform::EoTarget m_target{QString::fromLatin1(kDatabase), QString(), 0};
};

// The checks of one action (a batch of many libraries) share one opening of the rules; the window
// lets it go as soon as its event loop runs again, at the action's end or at a repaint, so that it
// holds nothing while it waits for the user.
TEST_F(EoTargetServicesTest, TheWindowKeepsTheRulesOpenOnlyUntilItsEventLoopRuns)
{
    const EoTargetServices services(m_machine, m_target, EoTargetServices::AccessRules::KeptWhileBusy);
    ASSERT_EQ(openDatabaseFiles(), 0);
    EXPECT_TRUE(check(services, "Plant-Units"));
    const int kept = openDatabaseFiles();
    EXPECT_GE(kept, 1);
    const EoTargetServices copy = services; // as the operation context holds it
    EXPECT_TRUE(check(copy, "aux"));
    EXPECT_EQ(openDatabaseFiles(), kept) << "the second check opens nothing more";
    QCoreApplication::processEvents();
    EXPECT_EQ(openDatabaseFiles(), 0);

    EXPECT_TRUE(check(services, "aux"));
    EXPECT_EQ(openDatabaseFiles(), kept) << "the next action opens them again";
    QCoreApplication::processEvents();
    EXPECT_EQ(openDatabaseFiles(), 0);
}

TEST_F(EoTargetServicesTest, AOneShotActionKeepsTheRulesOpenToItsEnd)
{
    {
        const EoTargetServices services(m_machine, m_target, EoTargetServices::AccessRules::KeptOpen);
        EXPECT_TRUE(check(services, "Plant-Units"));
        QCoreApplication::processEvents();
        EXPECT_GE(openDatabaseFiles(), 1);
    }
    EXPECT_EQ(openDatabaseFiles(), 0);
}

} // namespace
} // namespace qel::app
