#pragma once

#include "ScriptServer.h"

#include <QString>
#include <QStringList>

namespace qel::test {

// The scripted Python HTTP server of http_test_server.py on 127.0.0.1 and a free port, for the
// lifetime of the object. With a certificate and key it speaks https.
class ScriptedHttpServer
{
public:
    ScriptedHttpServer(const QString& certificate = {}, const QString& key = {});

    bool isRunning() const { return m_server.port() != 0; }
    QString url(const QString& path, const QString& scheme = QStringLiteral("http")) const;
    // The requests seen so far, "METHOD path body-in-hex" each.
    QStringList requests();

private:
    ScriptServer m_server;
    QStringList m_requests;
};

} // namespace qel::test
