#pragma once

#include "tools/demo_platform/demo_request.h"
#include "tools/demo_platform/demo_response.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class DemoState;
class Router;
struct DemoAccount;
struct DemoMaintenance;

// One call of a resource that a part of the demo answers itself, after the
// general checks (session, client, CSRF, a repeated request id replayed).
struct DemoMaintenanceResourceCall
{
    DemoMaintenance &knobs;
    const DemoAccount &account;
    QString clientId;
    // The record id after the resource's name, if any.
    QString id;
    const DemoRequest &request;
    // The reply's envelope, to add to.
    QJsonObject reply;
};
using DemoMaintenanceResource = std::function<DemoResponse(DemoMaintenanceResourceCall &call)>;

// "/native-maintenance/": the platform's native maintenance interface for
// the demo account and the admin, over two clients of fixture records
// (work orders, guides, parts, service notifications and rules in every
// state): the bootstrap, section lists with counts, cursors, search,
// filters, sorts and upcoming services, details, writes checked as the
// platform checks them (the action offered, the current revision, the
// refusals the client makes first) that a repeated request id replays,
// the service history, technicians and rule tools, rule meters and
// timelines. Other accounts are refused (403).
void registerMaintenanceRoutes(Router &router, DemoState &state);

// Tests reach these through DemoState::feature<DemoMaintenance>(). Route
// names: "bootstrap", "list", "detail", "write", "resource", "rule-meters",
// "rule-timeline".
struct DemoMaintenance
{
    static inline const char *kPrefix = "/native-maintenance/";

    // A route answers this status with {"error": errorText} instead.
    QHash<QString, int> status;
    QString errorText;
    // A route waits this long before it answers (the request is recorded
    // at once).
    QHash<QString, std::chrono::milliseconds> stall;
    // The next requests wait these delays in turn, so that their replies
    // arrive out of order.
    QList<std::chrono::milliseconds> delays;
    // A write of this action (a record write, not a resource's) answers
    // this status with {"error": errorText}.
    QHash<QString, int> actionStatus;
    // The next write waits this long before it is decided; later ones, its
    // retry among them, are decided at once (a repeated request id is
    // answered from the first decision).
    std::chrono::milliseconds holdNextWrite {0};
    // The next write is decided at once and its reply then held this long,
    // as a reply lost to a time-out after the server acted.
    std::chrono::milliseconds holdNextReply {0};
    // Before the next write to a service notification its notes become this
    // text, as another user's edit would make them (its revision moves on).
    std::optional<QString> notesBehind;

    enum class BadReply { none, version2, numericUserId, wrongClient, tooManyItems, duplicates };
    // The next answers of `badRoute` break the reply in this way.
    BadReply badReply = BadReply::none;
    QString badRoute;

    // Items per list page (at most 200).
    int pageSize = 50;
    // Writes in this client are refused with 403 and nothing can be created.
    std::optional<QString> readOnlyClient;
    // The bootstrap of this client answers 403: the account lost it.
    std::optional<QString> lostClient;
    // Lists sorted by "due" or "-due" answer 400.
    bool refuseDueSort = false;
    // The bootstrap offers "rule_new_guides": a rule's intervals may name
    // guides to be made with it.
    bool newGuides = false;
    // The bootstrap leaves these out of its features, as an older server
    // does.
    QStringList withheldFeatures;

    // What arrived, in order (before any stall), with its route's name.
    QList<QPair<QString, DemoRequest>> requests;
    // Writes applied, and writes answered from a repeated request id.
    int appliedWrites = 0;
    int replayedWrites = 0;

    // The fixture clients' records by client id and section name; made on
    // first use.
    QHash<QString, QHash<QString, QList<QJsonObject>>> records;
    // Replies of decided writes by request id.
    QHash<QString, QPair<int, QJsonObject>> replies;

    // The requests of one route, for tests.
    QList<DemoRequest> requestsOf(const QString &route) const;
    // The bodies of the writes received, of one action or of all.
    QList<QJsonObject> writeBodies(const QString &action = {}) const;
};

// Answers the resource `name` with `resource`, before the general routes;
// for the route files of the maintenance tools, when they are registered.
void addDemoMaintenanceResource(DemoState &state, const QString &name,
                                DemoMaintenanceResource resource);

// A client of the demo's maintenance: one of the fixture fleet's first two
// clients under its fleet id and name, servicing its first twelve fleet
// assets (ids and names as the fleet gives them). `base` keeps the ids of
// its records apart from the other client's.
struct DemoMaintenanceClient
{
    QString id;
    QString name;
    int base = 0;
    QList<QPair<QString, QString>> assets;
};
const QList<DemoMaintenanceClient> &demoMaintenanceClients();
// The maintenance client of this id, or nullptr.
const DemoMaintenanceClient *demoMaintenanceClient(const QString &id);

// The fixture records of a maintenance client's section, made on first use;
// tests add their own.
QList<QJsonObject> &demoMaintenanceRecords(DemoMaintenance &knobs, const QString &clientId,
                                           const QString &section);
