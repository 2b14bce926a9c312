#include "process_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>

#include <unistd.h>

QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 rollupKiB(qint64 pid, const QByteArray &field)
{
    const QByteArray key = field + ':';
    for (const QByteArray &line : procFile(pid, "smaps_rollup").split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 pssKiB(qint64 pid)
{
    return rollupKiB(pid, "Pss");
}

namespace {

qint64 privateKiB(qint64 pid)
{
    return rollupKiB(pid, "Private_Clean") + rollupKiB(pid, "Private_Dirty");
}

} // namespace

namespace {

// The fields of /proc/PID/stat after the name: "pid (name) state ppid ...",
// where the name may hold spaces and parentheses.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
}

} // namespace

qint64 parentOf(qint64 pid)
{
    return statFields(pid).value(1).toLongLong();
}

QList<qint64> descendantsOf(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number)
            children[parentOf(pid)].append(pid);
    }
    QList<qint64> found;
    QList<qint64> pending {root};
    while (!pending.isEmpty()) {
        const QList<qint64> next = children.value(pending.takeLast());
        found.append(next);
        pending.append(next);
    }
    return found;
}

QString executableOf(qint64 pid)
{
    // Not the command line: the web engine rewrites its processes' titles.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

bool isWebProcess(qint64 pid)
{
    return executableOf(pid).endsWith(u"/QtWebEngineProcess");
}

ProcessMemory processMemoryOf(qint64 pid)
{
    ProcessMemory memory;
    memory.appKiB = pssKiB(pid);
    memory.privateKiB = privateKiB(pid);
    for (const qint64 child : descendantsOf(pid)) {
        if (!isWebProcess(child))
            continue;
        memory.webKiB += pssKiB(child);
        memory.privateKiB += privateKiB(child);
        ++memory.webProcesses;
        // Renderers are forked by the sandboxed zygote and keep its command
        // line; the zygote without a sandbox forks the utility processes.
        const qint64 parent = parentOf(child);
        if (isWebProcess(parent) && !procFile(parent, "cmdline").contains("--no-zygote-sandbox"))
            ++memory.renderers;
    }
    return memory;
}

double cpuSecondsOf(qint64 pid)
{
    // utime and stime, the 14th and 15th fields of stat (12th and 13th after
    // the name), in clock ticks.
    const QList<QByteArray> fields = statFields(pid);
    const double ticks = double(fields.value(11).toLongLong() + fields.value(12).toLongLong());
    return ticks / double(::sysconf(_SC_CLK_TCK));
}
