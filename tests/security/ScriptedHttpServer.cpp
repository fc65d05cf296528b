#include "ScriptedHttpServer.h"

namespace qel::test {

namespace {
constexpr int kStartTimeoutMs = 10'000;
}

ScriptedHttpServer::ScriptedHttpServer(const QString& certificate, const QString& key)
{
    QStringList arguments{QStringLiteral(QEL_HTTP_TEST_SERVER)};
    if (!certificate.isEmpty())
        arguments << QStringLiteral("--tls") << certificate << key;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"), arguments);
    if (!m_process.waitForStarted(kStartTimeoutMs))
        return;
    while (!m_process.canReadLine() && m_process.waitForReadyRead(kStartTimeoutMs)) {
    }
    m_port = m_process.readLine().trimmed().toInt();
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    m_process.kill();
    m_process.waitForFinished();
}

QString ScriptedHttpServer::url(const QString& path, const QString& scheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path);
}

QStringList ScriptedHttpServer::requests()
{
    m_process.waitForReadyRead(100);
    while (m_process.canReadLine())
        m_requests << QString::fromUtf8(m_process.readLine().trimmed());
    return m_requests;
}

} // namespace qel::test
