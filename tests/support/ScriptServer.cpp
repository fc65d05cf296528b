#include "ScriptServer.h"

namespace qel::test {

namespace {

constexpr int kStartTimeoutMs = 10'000;

} // namespace

ScriptServer::ScriptServer(const QString& script, const QStringList& arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"), QStringList{script} + arguments);
    if (!m_process.waitForStarted(kStartTimeoutMs))
        return;
    while (!m_process.canReadLine() && m_process.waitForReadyRead(kStartTimeoutMs)) {
    }
    m_port = m_process.readLine().trimmed().toInt();
}

ScriptServer::~ScriptServer()
{
    m_process.kill();
    m_process.waitForFinished();
}

QByteArrayList ScriptServer::newLines(int waitMs)
{
    m_process.waitForReadyRead(waitMs);
    QByteArrayList lines;
    while (m_process.canReadLine())
        lines << m_process.readLine().trimmed();
    return lines;
}

} // namespace qel::test
