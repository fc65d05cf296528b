#include "UnansweringServer.h"

namespace qel::test {

namespace {

// Long enough for the line of a connection that was just taken to come through the pipe.
constexpr int kLastLineMs = 200;

} // namespace

UnansweringServer::UnansweringServer() : m_server(QStringLiteral(QEL_UNANSWERING_SERVER)) {}

QString UnansweringServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.port());
}

int UnansweringServer::connectionsTaken()
{
    m_connections += static_cast<int>(m_server.newLines(kLastLineMs).size());
    return m_connections;
}

} // namespace qel::test
