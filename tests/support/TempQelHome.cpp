#include "TempQelHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qel::test {

TempQelHome::TempQelHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/qelhome_XXXXXX")), m_previous(qgetenv("QEL_HOME")),
      m_hadPrevious(qEnvironmentVariableIsSet("QEL_HOME"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("eo"));
    QDir(m_dir.path()).mkpath(QStringLiteral("security"));
    qputenv("QEL_HOME", m_dir.path().toUtf8());
}

TempQelHome::~TempQelHome()
{
    if (m_hadPrevious)
        qputenv("QEL_HOME", m_previous);
    else
        qunsetenv("QEL_HOME");
}

QString TempQelHome::writeFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

} // namespace qel::test
