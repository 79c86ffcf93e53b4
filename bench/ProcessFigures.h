#pragma once

#include <memory>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// What /proc says about a program and every process descended from it: CPU time, and
// memory counted two ways. RSS counts shared libraries in full; PSS shares them out among
// the processes mapping them.
struct ProcessFigures
{
    double cpuSeconds = 0;
    double rssMiB = 0;
    double pssMiB = 0;
};
[[nodiscard]] ProcessFigures treeFigures(qint64 root);

// A sandbox for programs a benchmark starts: private home, configuration, data, cache and
// runtime folders and a session bus of its own, so nothing of the user's is read or changed.
class PrivateSession final
{
public:
    PrivateSession();
    ~PrivateSession();
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

    // Starts the session bus; false, with a line on standard error, when it cannot.
    [[nodiscard]] bool start();
    [[nodiscard]] const QProcessEnvironment& environment() const { return m_environment; }
    // Applies the private folders and bus to this process too, for library calls that
    // find Quilby's files through the environment.
    void enter() const;

private:
    QTemporaryDir m_sandbox;
    QProcessEnvironment m_environment;
    QProcess m_bus;
};
