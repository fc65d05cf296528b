#pragma once

#include <QProcess>
#include <QString>

namespace qel::test {

// The server of unanswering_server.py on 127.0.0.1 and a free port, for the lifetime of the object:
// it takes every TCP connection and never says a word.
class UnansweringServer
{
public:
    UnansweringServer();
    ~UnansweringServer();
    UnansweringServer(const UnansweringServer&) = delete;
    UnansweringServer& operator=(const UnansweringServer&) = delete;

    bool isRunning() const { return m_port != 0; }
    // "127.0.0.1:port", as a server is named on the command line and in the pages.
    QString address() const;
    // How many connections it has taken so far.
    int connectionsTaken();

private:
    QProcess m_process;
    int m_port = 0;
    int m_connections = 0;
};

} // namespace qel::test
