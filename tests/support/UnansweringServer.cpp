#include "UnansweringServer.h"

namespace qel::test {

namespace {

constexpr int kStartTimeoutMs = 10'000;
// Long enough for the line of a connection that was just taken to come through the pipe.
constexpr int kLastLineMs = 200;

} // namespace

UnansweringServer::UnansweringServer()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"), {QStringLiteral(QEL_UNANSWERING_SERVER)});
    if (!m_process.waitForStarted(kStartTimeoutMs))
        return;
    while (!m_process.canReadLine() && m_process.waitForReadyRead(kStartTimeoutMs)) {
    }
    m_port = m_process.readLine().trimmed().toInt();
}

UnansweringServer::~UnansweringServer()
{
    m_process.kill();
    m_process.waitForFinished();
}

QString UnansweringServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

int UnansweringServer::connectionsTaken()
{
    m_process.waitForReadyRead(kLastLineMs);
    while (m_process.canReadLine()) {
        m_process.readLine();
        ++m_connections;
    }
    return m_connections;
}

} // namespace qel::test
