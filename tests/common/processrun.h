#ifndef PROCESSRUN_H
#define PROCESSRUN_H

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One finished run of an outside program: whether it ended by itself within
// its time, its exit code and what it printed.
struct ProcessRun
{
    bool finished = false;
    int code = -1;
    QByteArray out;
    QByteArray err;

    bool ok() const { return finished && code == 0; }
    QByteArray report() const { return "exit " + QByteArray::number(code) + "\n" + out + err; }
};

// Runs program to its end, killing it after timeoutMs.
inline ProcessRun runProcess(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &environment
                             = QProcessEnvironment::systemEnvironment(),
                             int timeoutMs = 120000, const QString &workingDirectory = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    ProcessRun result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.finished = result.finished && process.exitStatus() == QProcess::NormalExit;
    result.code = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

#endif // PROCESSRUN_H
