#include "FakeSystemctl.h"

#include <QFile>

namespace qel::test {

namespace {

constexpr char kSystemctlVariable[] = "QEL_SYSTEMCTL";
constexpr char kStateVariable[] = "FAKE_SYSTEMCTL_STATE";

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void restore(const char* variable, const QByteArray& previous)
{
    if (previous.isNull())
        qunsetenv(variable);
    else
        qputenv(variable, previous);
}

} // namespace

FakeSystemctl::FakeSystemctl()
    : m_previousSystemctl(qgetenv(kSystemctlVariable)), m_previousState(qgetenv(kStateVariable))
{
    writeFile(QStringLiteral("state"), "active\n");
    stopsAfterQueries(0);
    startsAfterQueries(0);
    qputenv(kSystemctlVariable, QByteArrayLiteral(QEL_FAKE_SYSTEMCTL_SCRIPT));
    qputenv(kStateVariable, m_dir.path().toUtf8());
}

FakeSystemctl::~FakeSystemctl()
{
    restore(kSystemctlVariable, m_previousSystemctl);
    restore(kStateVariable, m_previousState);
}

namespace {

QByteArray queriesText(int queries)
{
    return queries == FakeSystemctl::kNever ? QByteArray("never\n") : QByteArray::number(queries) + '\n';
}

} // namespace

void FakeSystemctl::stopsAfterQueries(int queries)
{
    writeFile(QStringLiteral("stop-queries"), queriesText(queries));
}

void FakeSystemctl::startsAfterQueries(int queries)
{
    writeFile(QStringLiteral("start-queries"), queriesText(queries));
}

void FakeSystemctl::setState(const QString& state)
{
    writeFile(QStringLiteral("state"), state.toUtf8() + '\n');
}

void FakeSystemctl::fail(const QString& verb)
{
    writeFile(QStringLiteral("fail-") + verb, {});
}

QStringList FakeSystemctl::calls() const
{
    return QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("calls"))))
        .split(u'\n', Qt::SkipEmptyParts);
}

QString FakeSystemctl::state() const
{
    return QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("state")))).trimmed();
}

void FakeSystemctl::writeFile(const QString& name, const QByteArray& content) const
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("FakeSystemctl: cannot write %s", qPrintable(file.fileName()));
}

} // namespace qel::test
