#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qel::test {

// Points QEL_SYSTEMCTL at a script that plays the security client service, which starts out running,
// stops at the first status query after a stop and runs at the first one after a start. Restores the
// environment when destroyed.
class FakeSystemctl
{
public:
    static constexpr int kNever = -1;

    FakeSystemctl();
    ~FakeSystemctl();
    FakeSystemctl(const FakeSystemctl&) = delete;
    FakeSystemctl& operator=(const FakeSystemctl&) = delete;

    // How many status queries after a stop still find the service stopping (kNever: all).
    void stopsAfterQueries(int queries);
    // How many status queries after a start still find the service starting (kNever: all).
    void startsAfterQueries(int queries);
    // The unit's ActiveState now ("inactive", say).
    void setState(const QString& state);
    // Makes "stop", "start" or "query" fail.
    void fail(const QString& verb);
    // The verbs handled so far, in order: "stop", "start", "query".
    QStringList calls() const;
    QString state() const;

private:
    void writeFile(const QString& name, const QByteArray& content) const;

    QTemporaryDir m_dir;
    QByteArray m_previousSystemctl;
    QByteArray m_previousState;
};

} // namespace qel::test
