/*
 * Turns the demo platform's sessions, preferences, maintenance records and prestart submissions
 * into one JSON object and back, and keeps that object in a file. Each part has a writer and a
 * restorer that have to agree on their key names. Restorers add to what the state already holds
 * and clear nothing, so loading belongs once, before the state is in use. The file object
 * remembers the bytes last read or written, and a save that would repeat them touches nothing on
 * disk.
 */
#include "tools/demo_platform/routes/kept_state.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/maintenance_routes.h"
#include "tools/demo_platform/routes/preferences_routes.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// JSON keys are text, so the numeric account id is written in decimal and parsed again on
// restoring. Deleted items are written too, with their revision, so a deletion survives a restart.
QJsonObject preferencesJson(const DemoNativePreferences &preferences)
{
    QJsonObject accounts;
    for (auto account = preferences.accounts().cbegin(); account != preferences.accounts().cend();
         ++account) {
        QJsonArray items;
        for (const DemoNativePreferences::Item &item : account->items)
            items.append(QJsonObject {{"kind", item.kind},
                                      {"key", item.key},
                                      {"revision", item.revision},
                                      {"deleted", item.deleted},
                                      {"value", item.value}});
        QJsonObject applied;
        for (auto op = account->applied.cbegin(); op != account->applied.cend(); ++op)
            applied.insert(op.key(), *op);
        accounts.insert(
            QString::number(account.key()),
            QJsonObject {{"revision", account->revision}, {"items", items}, {"applied", applied}});
    }
    return accounts;
}

void restorePreferences(DemoNativePreferences &preferences, const QJsonObject &accounts)
{
    for (auto entry = accounts.constBegin(); entry != accounts.constEnd(); ++entry) {
        const QJsonObject stored = entry->toObject();
        // Held by reference, so the lines below fill the account inside the preferences and not a
        // copy.
        DemoNativePreferences::Account &account = preferences.account(entry.key().toLongLong());
        account.revision = stored.value("revision").toInteger();
        for (const QJsonValue &value : stored.value("items").toArray()) {
            const QJsonObject item = value.toObject();
            const QString kind = item.value("kind").toString();
            const QString key = item.value("key").toString();
            // The file holds the items as a plain array, so their map key is put together again
            // from both fields: kind "layout" and key "map" give "layout|map". If a pair occurs
            // twice, the later item wins.
            account.items.insert(kind + u'|' + key,
                                 {kind, key, item.value("revision").toInteger(),
                                  item.value("deleted").toBool(), item.value("value").toObject()});
        }
        const QJsonObject applied = stored.value("applied").toObject();
        for (auto op = applied.constBegin(); op != applied.constEnd(); ++op)
            account.applied.insert(op.key(), op->toInteger());
    }
}

// Three levels, client, then section, then records, with the records kept in their list order.
QJsonObject maintenanceJson(const DemoMaintenance &maintenance)
{
    QJsonObject clients;
    for (auto client = maintenance.records.cbegin(); client != maintenance.records.cend();
         ++client) {
        QJsonObject sections;
        for (auto section = client->cbegin(); section != client->cend(); ++section) {
            QJsonArray records;
            for (const QJsonObject &record : *section)
                records.append(record);
            sections.insert(section.key(), records);
        }
        clients.insert(client.key(), sections);
    }
    return clients;
}

void restoreMaintenance(DemoMaintenance &maintenance, const QJsonObject &clients)
{
    for (auto client = clients.constBegin(); client != clients.constEnd(); ++client) {
        // Records kept under a client the demo no longer has would never be
        // served again.
        if (!demoMaintenanceClient(client.key()))
            continue;
        QHash<QString, QList<QJsonObject>> &sections = maintenance.records[client.key()];
        const QJsonObject stored = client->toObject();
        for (auto section = stored.constBegin(); section != stored.constEnd(); ++section) {
            // Looking the section up creates it, so one that was saved empty comes back empty and
            // not missing. The records are appended, so restoring the same object twice would
            // double them, unlike the keyed inserts of the other parts.
            QList<QJsonObject> &records = sections[section.key()];
            for (const QJsonValue &record : section->toArray())
                records.append(record.toObject());
        }
    }
}

// The ISO format used here carries whole seconds, so a time of 12:00:05.750 comes back as
// 12:00:05.
QJsonObject submissionsJson(const DemoHandsetApi &api)
{
    QJsonObject submissions;
    for (auto entry = api.submissions.cbegin(); entry != api.submissions.cend(); ++entry)
        submissions.insert(entry.key(),
                           QJsonObject {{"id", entry->id},
                                        {"asset_id", entry->assetId},
                                        {"payload", entry->payload},
                                        {"answers", entry->answers},
                                        {"website_user_id", entry->websiteUserId},
                                        {"received_at", entry->receivedAt.toString(Qt::ISODate)}});
    return submissions;
}

void restoreSubmissions(DemoHandsetApi &api, const QJsonObject &submissions)
{
    for (auto entry = submissions.constBegin(); entry != submissions.constEnd(); ++entry) {
        const QJsonObject stored = entry->toObject();
        // The values are matched to the fields by position, so this order has to follow the
        // struct. Swapping two of the integers would still compile.
        api.submissions.insert(
            entry.key(),
            {stored.value("id").toInteger(), stored.value("asset_id").toInteger(),
             stored.value("payload").toObject(), stored.value("answers").toArray(),
             stored.value("website_user_id").toInteger(),
             QDateTime::fromString(stored.value("received_at").toString(), Qt::ISODate)});
    }
}

QJsonArray sessionsJson(const DemoState &state)
{
    // When each ends on the wall clock, to the minute, so that the file
    // changes when a session does and not as time passes.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Integer division rounds down to the minute: at 1000 with 245 seconds left the end is 1245,
    // stored as 1200, and ten seconds later 1010 and 235 give 1200 again. A restored session can
    // therefore end up to 59 seconds early.
    QJsonArray sessions;
    for (const auto &[session, left] : state.liveSessions())
        sessions.append(QJsonObject {{"key", session.key},
                                     {"csrf_token", session.csrfToken},
                                     {"website_user_id", session.websiteUserId},
                                     {"ends_at", (now + qint64(left.count())) / 60 * 60}});
    return sessions;
}

// The stored end is turned back into time left from now. A session that ended while the platform
// was down gives a negative span, as 1200 - 1500 = -300, and restoreSession is handed that as it
// is.
void restoreSessions(DemoState &state, const QJsonArray &sessions)
{
    for (const QJsonValue &value : sessions) {
        const QJsonObject stored = value.toObject();
        state.restoreSession({stored.value("key").toString(), stored.value("csrf_token").toString(),
                              stored.value("website_user_id").toInteger()},
                             std::chrono::seconds(stored.value("ends_at").toInteger()
                                                  - QDateTime::currentSecsSinceEpoch()));
    }
}

} // namespace

// The version has to match the one load() accepts, so raising it here alone would make every new
// file unreadable.
QJsonObject demoKeptState(DemoState &state)
{
    return QJsonObject {
        {"version", 1},
        {"sessions", sessionsJson(state)},
        {"preferences", preferencesJson(state.feature<DemoNativePreferences>())},
        {"maintenance", maintenanceJson(state.feature<DemoMaintenance>())},
        {"prestarts", submissionsJson(state.feature<DemoHandsetApi>())},
    };
}

// A part that is missing or of another type reads as empty and restores nothing. The version is
// not looked at here, as load() has checked it.
void restoreDemoKeptState(DemoState &state, const QJsonObject &kept)
{
    restoreSessions(state, kept.value("sessions").toArray());
    restorePreferences(state.feature<DemoNativePreferences>(),
                       kept.value("preferences").toObject());
    restoreMaintenance(state.feature<DemoMaintenance>(), kept.value("maintenance").toObject());
    restoreSubmissions(state.feature<DemoHandsetApi>(), kept.value("prestarts").toObject());
}

DemoKeptStateFile::DemoKeptStateFile(DemoState &state, QString path)
    : m_state(state)
    , m_path(std::move(path))
{ }

// A missing file counts as success, as on a first run, and leaves the state as it was. The error
// pointer is written on failure without a check, so it has to be valid.
bool DemoKeptStateFile::load(QString *error)
{
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString());
        return false;
    }
    QJsonParseError parse;
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    // Text that does not parse gives a document that is no object, and a missing version reads as
    // 0, so both are refused here. Nothing has been restored by then, so a refused file leaves the
    // state untouched.
    if (!document.isObject() || document.object().value("version").toInt() != 1) {
        *error = QStringLiteral("%1 is not a demo platform state file").arg(m_path);
        return false;
    }
    restoreDemoKeptState(m_state, document.object());
    // These are the file's own bytes, so the next save writes just when the state now serialises
    // differently.
    m_written = bytes;
    return true;
}

bool DemoKeptStateFile::save(QString *error)
{
    // QJsonObject keeps its keys sorted, so the order in which a container hands out its entries
    // does not by itself change the bytes of an object.
    const QByteArray bytes = QJsonDocument(demoKeptState(m_state)).toJson(QJsonDocument::Compact);
    if (bytes == m_written)
        return true;
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failed or
    // interrupted write leaves the previous state file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString());
        return false;
    }
    // Set after the commit has succeeded, so a failed save is tried again by the next call even if
    // the state has not changed since.
    m_written = bytes;
    return true;
}
