#include "ScriptedHttpServer.h"

namespace qel::test {

namespace {

QStringList serverArguments(const QString& certificate, const QString& key)
{
    if (certificate.isEmpty())
        return {};
    return {QStringLiteral("--tls"), certificate, key};
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer(const QString& certificate, const QString& key)
    : m_server(QStringLiteral(QEL_HTTP_TEST_SERVER), serverArguments(certificate, key))
{
}

QString ScriptedHttpServer::url(const QString& path, const QString& scheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_server.port()).arg(path);
}

QStringList ScriptedHttpServer::requests()
{
    for (const QByteArray& line : m_server.newLines(100))
        m_requests << QString::fromUtf8(line);
    return m_requests;
}

} // namespace qel::test
