#pragma once

#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qel::test {

// A Python test server for the lifetime of the object: the script listens on 127.0.0.1 and a free
// port, prints the port as its first line, then a line for each thing it saw.
class ScriptServer
{
public:
    explicit ScriptServer(const QString& script, const QStringList& arguments = {});
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // 0 when the server did not start.
    int port() const { return m_port; }
    // The lines printed since the last call, after waiting up to `waitMs` for one to come through.
    QByteArrayList newLines(int waitMs);

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace qel::test
