#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class DemoState;

// What a platform keeps of its accounts across a restart: the sessions
// (with the time they have left, not a new lifetime), the synced
// preferences and saved tab sets, the maintenance records as written, and
// the pre-starts received from handsets.
QJsonObject demoKeptState(DemoState &state);
// Puts back what demoKeptState() gave; what it lacks starts from the
// fixtures.
void restoreDemoKeptState(DemoState &state, const QJsonObject &kept);

// Keeps the state in a file: read once when made, written again (whole,
// through a temporary file renamed over it) whenever it has changed.
class DemoKeptStateFile
{
public:
    DemoKeptStateFile(DemoState &state, QString path);

    // Puts back what the file holds; false with `error` set when it cannot
    // be read. A missing file is a first run.
    bool load(QString *error);
    // Writes the state when it differs from what was last written.
    bool save(QString *error);

private:
    DemoState &m_state;
    QString m_path;
    QByteArray m_written;
};
