#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qel::test {

// One run of a program, as the tests start them.
struct ProcessSpec
{
    QString program;
    QStringList arguments;
    QString workingDir;                  // empty: the test's own
    QMap<QString, QString> setVariables; // added to the test's environment (an empty value stays set, empty)
    QStringList unsetVariables;          // removed from it
    QByteArray input;                    // written to standard input, which is then closed
    int timeoutMs = 30000;
};

struct ProcessResult
{
    int exitCode = -1; // -1 when the program did not start, crashed or ran out of time
    QString out;
    QString err;
};

ProcessResult runProcess(const ProcessSpec& spec);
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QMap<QString, QString>& setVariables = {});

} // namespace qel::test
