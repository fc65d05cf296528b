#include "DeepCurrentFolder.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::test {

namespace {
const QByteArray kStep(200, 'd');
} // namespace

DeepCurrentFolder::DeepCurrentFolder(const QString& base)
    : m_base(QFile::encodeName(base)), m_path(m_base),
      m_previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    EXPECT_GE(m_previous, 0);
    EXPECT_EQ(::chdir(m_base.constData()), 0);
    while (m_path.size() <= PATH_MAX) {
        if (::mkdir(kStep.constData(), 0700) != 0 || ::chdir(kStep.constData()) != 0) {
            ADD_FAILURE() << "cannot make a deep folder in " << m_path.constData();
            return;
        }
        m_path += '/' + kStep;
    }
}

DeepCurrentFolder::~DeepCurrentFolder()
{
    EXPECT_EQ(::fchdir(m_previous), 0);
    ::close(m_previous);
    // rm walks the chain relative to each folder.
    EXPECT_EQ(QProcess::execute(QStringLiteral("rm"),
                                {QStringLiteral("-rf"), QFile::decodeName(m_base + '/' + kStep)}),
              0);
}

} // namespace qel::test
