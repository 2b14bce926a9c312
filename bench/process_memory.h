#pragma once

// What a process tree costs in memory, read from /proc: the proportional set
// size (the sum of "Pss" in /proc/PID/smaps_rollup) of a process and of the
// web engine's processes under it.

#include <QByteArray>
#include <QList>
#include <QString>

QByteArray procFile(qint64 pid, const char *name);

// A field of /proc/PID/smaps_rollup ("Pss", "Private_Dirty"), in KiB.
qint64 rollupKiB(qint64 pid, const QByteArray &field);
qint64 pssKiB(qint64 pid);
qint64 parentOf(qint64 pid);
QList<qint64> descendantsOf(qint64 root);
QString executableOf(qint64 pid);
bool isWebProcess(qint64 pid);

struct ProcessMemory
{
    qint64 appKiB = 0;
    qint64 webKiB = 0;
    // What no other process shares (the unique set size) of them all: the
    // proportional share of the libraries falls as other programs map them
    // too, this does not.
    qint64 privateKiB = 0;
    int webProcesses = 0;
    int renderers = 0;

    qint64 totalKiB() const { return appKiB + webKiB; }
};

// `pid` itself, and every web engine process under it.
ProcessMemory processMemoryOf(qint64 pid);

// Processor time (user and system) that `pid` has used so far, in seconds.
double cpuSecondsOf(qint64 pid);
