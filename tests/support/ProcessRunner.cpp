#include "ProcessRunner.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace qel::test {

ProcessResult runProcess(const ProcessSpec& spec)
{
    QProcess process;
    process.setProgram(spec.program);
    process.setArguments(spec.arguments);
    if (!spec.workingDir.isEmpty())
        process.setWorkingDirectory(spec.workingDir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : spec.unsetVariables)
        environment.remove(name);
    for (auto it = spec.setVariables.begin(); it != spec.setVariables.end(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForStarted())
        return {-1, {}, process.errorString()};
    if (!spec.input.isEmpty())
        process.write(spec.input);
    process.closeWriteChannel();
    const bool inTime = process.waitForFinished(spec.timeoutMs);
    if (!inTime) {
        process.kill();
        process.waitForFinished();
    }
    const bool finished = inTime && process.exitStatus() == QProcess::NormalExit;
    return {finished ? process.exitCode() : -1, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QMap<QString, QString>& setVariables)
{
    return runProcess({program, arguments, {}, setVariables, {}, {}});
}

} // namespace qel::test
