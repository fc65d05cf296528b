#pragma once

#include "ScriptServer.h"

#include <QString>

namespace qel::test {

// The server of unanswering_server.py on 127.0.0.1 and a free port, for the lifetime of the object:
// it takes every TCP connection and never says a word.
class UnansweringServer
{
public:
    UnansweringServer();

    bool isRunning() const { return m_server.port() != 0; }
    // "127.0.0.1:port", as a server is named on the command line and in the pages.
    QString address() const;
    // How many connections it has taken so far.
    int connectionsTaken();

private:
    ScriptServer m_server;
    int m_connections = 0;
};

} // namespace qel::test
