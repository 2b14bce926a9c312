/*
 * Converts the windows, tabs and closed tabs of a workspace to JSON and back, and enforces the
 * limits of the format while reading. There are two ways out: toJson() builds a QJsonObject that
 * fromJson() can read again, while encode() writes text with a chosen key order. On the way in,
 * each window first checks its own tabs, layout and geometry, then the session checks what holds
 * across windows. A broken rule throws, so a caller never gets a partly read session.
 */
#include "app/workspace/recovery/workspace_session_snapshot.h"

#include "app/storage/ordered_json.h"
#include "app/workspace/workspace_exception.h"
#include "app/workspace/workspace_layout_controller.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <cmath>

namespace {

constexpr int kMaxIdLength = 128;
constexpr double kMaxOffset = 100000;
constexpr double kMinExtent = 100;
constexpr double kMaxExtent = 20000;

QJsonArray workspaceList(const QJsonValue &value, int maximum)
{
    // A missing key arrives as an undefined value, which is not an array, and throws here. Callers
    // with an optional list must therefore test for its absence first. A list of exactly `maximum`
    // entries is accepted.
    if (!value.isArray() || value.toArray().size() > maximum)
        throw WorkspaceFormatException(QStringLiteral("Invalid workspace list."));
    return value.toArray();
}

QList<WorkspaceTabSnapshot> tabsFromJson(const QJsonArray &entries, const QUrl &origin,
                                         const NativeRequestCheck &nativeKinds)
{
    QList<WorkspaceTabSnapshot> tabs;
    for (const QJsonValue &entry : entries)
        tabs.append(WorkspaceTabSnapshot::fromJson(workspaceObject(entry), origin, nativeKinds));
    return tabs;
}

QJsonArray tabsToJson(const QList<WorkspaceTabSnapshot> &tabs)
{
    QJsonArray entries;
    for (const WorkspaceTabSnapshot &tab : tabs)
        entries.append(tab.toJson());
    return entries;
}

double boundedNumber(const QJsonObject &json, const QString &key, double minimum, double maximum)
{
    const QJsonValue value = json.value(key);
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || number < minimum || number > maximum)
        throw WorkspaceFormatException(QStringLiteral("Invalid workspace window bounds."));
    return number;
}

QRectF geometryFromJson(const QJsonValue &value)
{
    const QJsonObject json = workspaceObject(value);
    // Offsets may be negative, as a screen can lie left of or above the origin. Extents have a
    // floor: a width of 99.5 throws, 100 is accepted.
    return QRectF(boundedNumber(json, QStringLiteral("x"), -kMaxOffset, kMaxOffset),
                  boundedNumber(json, QStringLiteral("y"), -kMaxOffset, kMaxOffset),
                  boundedNumber(json, QStringLiteral("width"), kMinExtent, kMaxExtent),
                  boundedNumber(json, QStringLiteral("height"), kMinExtent, kMaxExtent));
}

QJsonObject geometryToJson(const QRectF &rect)
{
    return QJsonObject {
        {QStringLiteral("x"), rect.left()},
        {QStringLiteral("y"), rect.top()},
        {QStringLiteral("width"), rect.width()},
        {QStringLiteral("height"), rect.height()},
    };
}

QByteArray encodeTabs(const QList<WorkspaceTabSnapshot> &tabs)
{
    // Tabs are joined as finished text, since putting them in an enclosing QJsonObject would hand
    // the order of the outer keys back to Qt.
    QList<QByteArray> encoded;
    for (const WorkspaceTabSnapshot &tab : tabs)
        encoded.append(compactJson(tab.toJson()));
    return jsonArrayOf(encoded);
}

QByteArray encodeWindow(const WorkspaceWindowSnapshot &window)
{
    // QJsonObject sorts its keys, which would put "geometry" first; this list writes them in the
    // order given. The members must stay the same as in toJson(), or the written text and the
    // checked object would differ.
    OrderedJsonMembers members {
        {QStringLiteral("id"), jsonString(window.id)},
        {QStringLiteral("tabs"), encodeTabs(window.tabs)},
        {QStringLiteral("layout"), compactJson(window.layout)},
    };
    // An unknown geometry is left out rather than written as null; fromJson() reads both as
    // unknown.
    if (window.geometry)
        members.append({QStringLiteral("geometry"), compactJson(geometryToJson(*window.geometry))});
    return orderedJsonObject(members);
}

} // namespace

QJsonObject WorkspaceWindowSnapshot::toJson() const
{
    QJsonObject json {
        {QStringLiteral("id"), id},
        {QStringLiteral("tabs"), tabsToJson(tabs)},
        {QStringLiteral("layout"), layout},
    };
    if (geometry)
        json.insert(QStringLiteral("geometry"), geometryToJson(*geometry));
    return json;
}

WorkspaceWindowSnapshot WorkspaceWindowSnapshot::fromJson(const QJsonObject &json,
                                                          const QUrl &origin,
                                                          const NativeRequestCheck &nativeKinds)
{
    WorkspaceWindowSnapshot window;
    window.tabs = tabsFromJson(workspaceList(json.value(QStringLiteral("tabs")), maxTabs), origin,
                               nativeKinds);
    QHash<QString, QString> ownIds;
    for (const WorkspaceTabSnapshot &tab : std::as_const(window.tabs)) {
        // Duplicates must be caught before the layout is read: the map would fold two equal ids
        // into one, and the count comparison further down relies on distinct ids.
        if (ownIds.contains(tab.id))
            throw WorkspaceFormatException(QStringLiteral("Duplicate workspace tab."));
        // Each id maps to itself, so the tabs keep the ids they have in the file.
        ownIds.insert(tab.id, tab.id);
    }
    const auto layout = WorkspaceLayoutController::fromSnapshot(
        workspaceObject(json.value(QStringLiteral("layout"))), ownIds);
    // Comparing counts is enough because the layout keeps only ids from ownIds. With three tabs
    // and a layout naming two of them, 2 < 3 throws.
    if (layout->tabIds().size() < window.tabs.size())
        throw WorkspaceFormatException(QStringLiteral("Missing workspace tab."));
    // What is kept is the layout as the controller writes it, not the object that was read, so
    // dropped entries do not come back on the next save.
    window.layout = layout->snapshot();
    const QJsonValue geometry = json.value(QStringLiteral("geometry"));
    // Missing and null both leave the geometry empty. Anything else must supply all four numbers
    // within range, or the whole window is refused.
    if (!geometry.isUndefined() && !geometry.isNull())
        window.geometry = geometryFromJson(geometry);
    window.id = workspaceText(json.value(QStringLiteral("id")), kMaxIdLength);
    return window;
}

int WorkspaceSessionSnapshot::tabCount() const
{
    // Counts open tabs only; the recently closed ones have their own limit.
    int count = 0;
    for (const WorkspaceWindowSnapshot &window : windows)
        count += int(window.tabs.size());
    return count;
}

QJsonObject WorkspaceSessionSnapshot::toJson() const
{
    QJsonArray entries;
    for (const WorkspaceWindowSnapshot &window : windows)
        entries.append(window.toJson());
    return QJsonObject {
        {QStringLiteral("windows"), entries},
        {QStringLiteral("recently_closed"), tabsToJson(recentlyClosed)},
        {QStringLiteral("active_window"), activeWindow},
    };
}

QByteArray WorkspaceSessionSnapshot::encode() const
{
    // Must yield the same content as toJson(): a member added to one belongs in the other, and in
    // fromJson().
    QList<QByteArray> encoded;
    for (const WorkspaceWindowSnapshot &window : windows)
        encoded.append(encodeWindow(window));
    return orderedJsonObject({
        {QStringLiteral("windows"), jsonArrayOf(encoded)},
        {QStringLiteral("recently_closed"), encodeTabs(recentlyClosed)},
        {QStringLiteral("active_window"), jsonString(activeWindow)},
    });
}

WorkspaceSessionSnapshot WorkspaceSessionSnapshot::fromJson(const QJsonObject &json,
                                                            const QUrl &origin,
                                                            const NativeRequestCheck &nativeKinds)
{
    WorkspaceSessionSnapshot session;
    for (const QJsonValue &entry : workspaceList(json.value(QStringLiteral("windows")), maxWindows))
        session.windows.append(
            WorkspaceWindowSnapshot::fromJson(workspaceObject(entry), origin, nativeKinds));
    QSet<QString> windowIds;
    QSet<QString> tabIds;
    for (const WorkspaceWindowSnapshot &window : std::as_const(session.windows)) {
        if (windowIds.contains(window.id))
            throw WorkspaceFormatException(QStringLiteral("Invalid workspace windows."));
        windowIds.insert(window.id);
    }
    // Each window may hold 100 tabs by itself, so the sum needs its own test: two windows of 60
    // pass one by one, but 120 together throw.
    if (session.tabCount() > maxTabs)
        throw WorkspaceFormatException(QStringLiteral("Invalid workspace windows."));
    for (const WorkspaceWindowSnapshot &window : std::as_const(session.windows)) {
        for (const WorkspaceTabSnapshot &tab : window.tabs) {
            // Repeats inside one window were refused while that window was read, so a hit here
            // means two windows share a tab id. Recently closed tabs are not part of this
            // comparison.
            if (tabIds.contains(tab.id))
                throw WorkspaceFormatException(QStringLiteral("Invalid workspace windows."));
            tabIds.insert(tab.id);
        }
    }
    const QJsonValue active = json.value(QStringLiteral("active_window"));
    // Without a value the default "primary" stays in place. A given id is not looked up among the
    // windows.
    if (!active.isUndefined() && !active.isNull())
        session.activeWindow = workspaceText(active, kMaxIdLength);
    const QJsonValue closed = json.value(QStringLiteral("recently_closed"));
    // The absence test above makes this list optional, unlike "windows", where a missing key
    // throws.
    if (!closed.isUndefined() && !closed.isNull())
        session.recentlyClosed
            = tabsFromJson(workspaceList(closed, maxRecentlyClosed), origin, nativeKinds);
    return session;
}
