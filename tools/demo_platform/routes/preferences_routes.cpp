/*
 * Answers the endpoint that keeps a user's preferences in step between the app and the platform: a
 * GET pulls the changes after a cursor, a POST pushes a batch of operations and pulls in the same
 * reply. Each account has one revision counter, raised by put for every stored change, and
 * cursors, conflict checks and page order all rest on it. The state lives in
 * DemoNativePreferences, which also holds the switches that simulate failures, lost replies and
 * unavailable items.
 */
#include "tools/demo_platform/routes/preferences_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const QString kPreferencesPath = QStringLiteral("/map-view/native-preferences/");

// page() splits this at the first bar, so a kind must not contain one, while a key may: "view|a|b"
// is kind "view" with key "a|b".
QString itemKeyOf(const QString &kind, const QString &key)
{
    return kind + QLatin1Char('|') + key;
}

QJsonObject entryJson(const DemoNativePreferences::Item &item)
{
    // Revisions travel as decimal text, so no JSON reader can round a large one. A deleted item is
    // still sent, with a null value, which is how the other side learns of the deletion.
    return {{QStringLiteral("kind"), item.kind},
            {QStringLiteral("key"), item.key},
            {QStringLiteral("revision"), QString::number(item.revision)},
            {QStringLiteral("deleted"), item.deleted},
            {QStringLiteral("value"), item.deleted ? QJsonValue() : QJsonValue(item.value)}};
}

std::optional<qint64> cursorOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Accepts "0" and "42" but not "", "-1" or "007".
    if (!ok || value < 0 || (text.size() > 1 && text.startsWith(u'0')))
        return std::nullopt;
    return value;
}

// One page of the items changed after `cursor`, in revision order.
QJsonObject page(DemoNativePreferences &sync, qint64 websiteUserId, qint64 cursor)
{
    DemoNativePreferences::Account &account = sync.account(websiteUserId);
    // Points into account.items, which must not change until the entries are built.
    QList<const DemoNativePreferences::Item *> changed;
    for (const DemoNativePreferences::Item &item : std::as_const(account.items)) {
        if (item.revision > cursor && !sync.unavailable.contains(itemKeyOf(item.kind, item.key)))
            changed.append(&item);
    }
    std::sort(changed.begin(), changed.end(),
              [](const auto *a, const auto *b) { return a->revision < b->revision; });
    const bool more = changed.size() > sync.pageSize;
    changed = changed.mid(0, sync.pageSize);
    QJsonArray entries;
    for (const DemoNativePreferences::Item *item : changed)
        entries.append(entryJson(*item));
    QJsonArray unavailable;
    // Listed on every page, whatever the cursor, because these items are held back from the
    // entries above.
    for (const QString &itemKey : std::as_const(sync.unavailable)) {
        const qsizetype bar = itemKey.indexOf(u'|');
        unavailable.append(QJsonObject {{QStringLiteral("kind"), itemKey.left(bar)},
                                        {QStringLiteral("key"), itemKey.mid(bar + 1)}});
    }
    // With more to come, the cursor stops at the last entry sent: with a page size of 2 and
    // revisions 4, 5 and 7 after cursor 3, it becomes 5 and the next pull brings 7. On the last
    // page it moves up to the account's revision, and a cursor already beyond that does not go
    // back.
    const qint64 position = more ? changed.last()->revision : std::max(cursor, account.revision);
    return {{QStringLiteral("version"), 1},
            {QStringLiteral("website_user_id"), QString::number(websiteUserId)},
            {QStringLiteral("cursor"), QString::number(position)},
            {QStringLiteral("has_more"), more},
            {QStringLiteral("entries"), entries},
            {QStringLiteral("unavailable"), unavailable}};
}

// The platform's own checks of a change: known kind, a short key, and a
// value exactly when it is not a deletion, whose ids match the key.
bool isAcceptable(const QJsonObject &operation)
{
    static const QStringList kinds {QStringLiteral("favourite"), QStringLiteral("bookmark"),
                                    QStringLiteral("view"), QStringLiteral("tabset")};
    const QString kind = operation.value(u"kind").toString();
    const QString key = operation.value(u"key").toString();
    const bool deleted = operation.value(u"deleted").toBool();
    const QJsonValue value = operation.value(u"value");
    if (!kinds.contains(kind) || key.isEmpty() || key.size() > 128
        || !operation.value(u"op_id").isString() || !operation.value(u"base_revision").isString())
        return false;
    // A deletion needs an explicit null, as a missing value is undefined and not null; any other
    // change needs an object.
    if (deleted != value.isNull() || (!deleted && !value.isObject()))
        return false;
    if (kind == u"favourite" && !deleted)
        return key.endsWith(u':' + value.toObject().value(u"asset_id").toString());
    if ((kind == u"view" || kind == u"tabset") && !deleted)
        return value.toObject().value(u"id").toString() == key;
    return true;
}

DemoResponse push(DemoNativePreferences &sync, qint64 websiteUserId, const DemoRequest &request)
{
    const std::optional<QJsonDocument> body = request.json();
    if (!body || !body->isObject() || body->object().value(u"version") != QJsonValue(1))
        return DemoResponse::error(400, QStringLiteral("Invalid preference changes."));
    const std::optional<qint64> cursor = cursorOf(body->object().value(u"cursor").toString());
    const QJsonArray operations = body->object().value(u"operations").toArray();
    if (!cursor || operations.isEmpty() || operations.size() > 100)
        return DemoResponse::error(400, QStringLiteral("Invalid preference changes."));
    // The whole batch is checked before anything is stored, so one bad operation leaves the
    // account unchanged.
    for (const QJsonValue &operation : operations) {
        if (!isAcceptable(operation.toObject()))
            return DemoResponse::error(400, QStringLiteral("Invalid preference change."));
    }
    ++sync.pushes;
    DemoNativePreferences::Account &account = sync.account(websiteUserId);
    QJsonArray acknowledged;
    QJsonObject revisions;
    QJsonArray conflicts;
    QJsonArray rejected;
    for (const QJsonValue &json : operations) {
        const QJsonObject operation = json.toObject();
        const QString opId = operation.value(u"op_id").toString();
        const QString kind = operation.value(u"kind").toString();
        const QString key = operation.value(u"key").toString();
        const QString itemKey = itemKeyOf(kind, key);
        sync.receivedOpIds.append(opId);
        if (sync.unavailable.contains(itemKey)) {
            // Acknowledged although refused: the operation is settled, and the reason is given
            // under "rejected".
            acknowledged.append(opId);
            rejected.append(
                QJsonObject {{QStringLiteral("op_id"), opId},
                             {QStringLiteral("reason"), QStringLiteral("unavailable")}});
            continue;
        }
        // A resent op was taken before: the same answer again.
        if (account.applied.contains(opId)) {
            acknowledged.append(opId);
            revisions.insert(opId, QString::number(account.applied.value(opId)));
            continue;
        }
        const qint64 current = account.items.value(itemKey).revision;
        const std::optional<qint64> base = cursorOf(operation.value(u"base_revision").toString());
        // The base must be the revision the item has now. With the item at 7, a base of "5" or one
        // that is no number conflicts, and the reply carries the current entry instead of an
        // acknowledgement. Deleted items still count as present; an unknown item takes any base. A
        // second change to the same item in one batch meets the revision the first one made.
        if (account.items.contains(itemKey) && base != current) {
            conflicts.append(
                QJsonObject {{QStringLiteral("op_id"), opId},
                             {QStringLiteral("entry"), entryJson(account.items.value(itemKey))}});
            continue;
        }
        const qint64 revision
            = sync.put(websiteUserId, kind, key, operation.value(u"value").toObject(),
                       operation.value(u"deleted").toBool());
        // Remembered so that a resend is answered above and not stored twice.
        account.applied.insert(opId, revision);
        acknowledged.append(opId);
        revisions.insert(opId, QString::number(revision));
    }
    // Fails only after the changes are stored, as when a reply is lost on the way; resending the
    // batch then finds its operations applied.
    if (sync.loseReplies > 0) {
        --sync.loseReplies;
        return DemoResponse::error(500, QStringLiteral("Demo failure 500"));
    }
    // Built after the changes, from the request's cursor, so it includes the entries just stored
    // when they fit on the page.
    QJsonObject reply = page(sync, websiteUserId, *cursor);
    reply.insert(QStringLiteral("acknowledged_op_ids"), acknowledged);
    reply.insert(QStringLiteral("acknowledged_revisions"), revisions);
    reply.insert(QStringLiteral("conflicts"), conflicts);
    reply.insert(QStringLiteral("rejected"), rejected);
    return DemoResponse::json(reply);
}

DemoResponse answer(DemoState &state, const DemoRequest &request)
{
    DemoNativePreferences &sync = state.feature<DemoNativePreferences>();
    // Comes before the session check, so the simulated failure reaches signed-out requests as
    // well.
    if (sync.failureStatus != 0)
        return DemoResponse::error(sync.failureStatus, QStringLiteral("Demo failure"));
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (request.method == "POST") {
        if (!DemoState::csrfMatches(request))
            return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
        return push(sync, account->websiteUserId, request);
    }
    // A missing cursor reads as empty text and is refused; a first pull has to send "0".
    const std::optional<qint64> cursor
        = cursorOf(request.queryValue(QStringLiteral("cursor")).value_or(QString()));
    if (!cursor)
        return DemoResponse::error(400, QStringLiteral("Invalid cursor."));
    ++sync.pulls;
    return DemoResponse::json(page(sync, account->websiteUserId, *cursor));
}

} // namespace

qint64 DemoNativePreferences::put(qint64 websiteUserId, const QString &kind, const QString &key,
                                  const QJsonObject &value, bool deleted)
{
    Account &owner = account(websiteUserId);
    // Raised before use, so each change gets a revision above all earlier ones of this account.
    const qint64 revision = ++owner.revision;
    // Replaces the item's former entry. A deletion stays as an entry without a value, since
    // removing it would leave page() nothing to report.
    owner.items.insert(itemKeyOf(kind, key),
                       Item {kind, key, revision, deleted, deleted ? QJsonObject() : value});
    return revision;
}

void registerPreferencesRoutes(Router &router, DemoState &state)
{
    // The handlers keep this pointer, so the state must outlive the router's use of them.
    DemoState *platform = &state;
    for (const QByteArray &method : {QByteArrayLiteral("GET"), QByteArrayLiteral("POST")}) {
        router.add(method, kPreferencesPath,
                   [platform](const DemoRequest &request) { return answer(*platform, request); });
    }
}
