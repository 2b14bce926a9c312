/*
 * Turns a catalogue document in JSON into a checked NavigationCatalog. Faults are handled at two
 * levels: a wrong structure, a bad label, a repeated app id or an exceeded bound throws and yields
 * no catalogue, while an address that fails or an entry the user cannot open costs only that
 * entry. fromJson gives each document its own CatalogReader, whose members gather ids, the page
 * total and failed names across the entries; completeness is therefore worked out last.
 */
#include "app/navigation/navigation_catalog.h"

#include "app/navigation/navigation_catalog_format_exception.h"
#include "app/navigation/navigation_page_uri.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void reject(const QString &message)
{
    throw NavigationCatalogFormatException(message);
}

QJsonObject entryObject(const QJsonValue &value)
{
    if (!value.isObject())
        reject(u"Invalid navigation catalogue entry."_s);
    return value.toObject();
}

// The key is required: a missing one arrives as undefined and is rejected, while an empty array
// passes. A list of exactly `maxEntries` entries is still accepted.
QJsonArray boundedList(const QJsonValue &value, qsizetype maxEntries)
{
    if (!value.isArray() || value.toArray().size() > maxEntries)
        reject(u"Invalid navigation catalogue list."_s);
    return value.toArray();
}

// A non-blank string of at most `maxLength` characters as given, without
// control characters; kept trimmed.
QString label(const QJsonValue &value, int maxLength)
{
    // toString() gives an empty string for a non-string, so the type is checked as well. Length is
    // measured before trimming: with a limit of 200, 199 letters and two spaces make 201 and are
    // rejected.
    const QString text = value.toString();
    const bool control = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
    if (!value.isString() || text.size() > maxLength || control || text.trimmed().isEmpty())
        reject(u"Invalid navigation catalogue label."_s);
    return text.trimmed();
}

// Absent, null and the empty string give none; anything else must be a
// label.
std::optional<QString> optionalLabel(const QJsonValue &value, int maxLength)
{
    // A string of spaces is not empty here, so it goes on to label() and rejects the document.
    if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty()))
        return std::nullopt;
    return label(value, maxLength);
}

bool flag(const QJsonObject &object, QLatin1StringView key)
{
    // A missing key, the number 1 and the string "true" all count as false, since only a JSON true
    // compares equal.
    return object.value(key) == QJsonValue(true);
}

bool isGiven(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

// Whether the user may open what the entry leads to with a plain visit.
bool isAvailable(const QJsonObject &object)
{
    // Any non-null `action` counts, even false or an empty string.
    if (flag(object, "locked"_L1) || flag(object, "disabled"_L1)
        || isGiven(object.value("action"_L1)))
        return false;
    // The comparison is case-sensitive, so "get" makes the entry unavailable; a missing or null
    // method counts as a plain visit.
    const QJsonValue method = object.value("method"_L1);
    return !isGiven(method) || method == QJsonValue(u"GET"_s);
}

// Good for one document only, because read() does not reset the members.
class CatalogReader
{
public:
    explicit CatalogReader(QUrl origin)
        : m_origin(std::move(origin))
    { }

    NavigationCatalog read(const QJsonValue &json)
    {
        const QJsonObject document = entryObject(json);
        if (document.value("version"_L1) != QJsonValue(NavigationCatalog::kVersion)
            || !document.value("complete"_L1).isBool())
            reject(u"Unsupported navigation catalogue."_s);
        const QJsonArray apps = boundedList(document.value("apps"_L1), NavigationCatalog::kMaxApps);
        const QJsonArray favourites
            = boundedList(document.value("favourites"_L1), NavigationCatalog::kMaxFavourites);
        const QJsonArray failed
            = boundedList(document.value("failedApps"_L1), NavigationCatalog::kMaxFailedApps);
        // The document's own names go in first, so they precede those of apps dropped below.
        for (const QJsonValue &name : failed)
            addFailed(label(name, NavigationCatalog::kMaxFailedAppName));

        QList<NavigationApp> appList;
        for (const QJsonValue &value : apps) {
            if (std::optional<NavigationApp> app = readApp(value))
                appList.append(std::move(*app));
        }
        const QList<NavigationPage> favouriteList = readFavourites(favourites);
        std::optional<NavigationPage> allApps;
        if (isGiven(document.value("allApps"_L1)))
            allApps = readPage(document.value("allApps"_L1));

        // Must follow the reads above, which set m_dropped and add to m_failed. A document that
        // claims to be complete but lists one failed app ends up incomplete.
        const bool complete
            = document.value("complete"_L1).toBool() && !m_dropped && m_failed.isEmpty();
        return NavigationCatalog(std::move(appList), favouriteList, std::move(allApps), complete,
                                 m_failed);
    }

private:
    void addFailed(const QString &name)
    {
        if (!m_failed.contains(name))
            m_failed.append(name);
    }

    void dropFrom(const QString &appName)
    {
        m_dropped = true;
        addFailed(appName);
    }

    std::optional<NavigationApp> readApp(const QJsonValue &value)
    {
        const QJsonObject object = entryObject(value);
        NavigationApp app;
        app.id = label(object.value("id"_L1), NavigationApp::kMaxId);
        app.name = label(object.value("name"_L1), NavigationApp::kMaxName);
        // Compared after trimming and before the address is looked at, so an app that is dropped
        // still reserves its id.
        if (m_ids.contains(app.id))
            reject(u"Duplicate navigation application."_s);
        m_ids.insert(app.id);

        // Pages of dropped apps count too, so that the bound does not depend
        // on which addresses pass.
        const QJsonArray pages = boundedList(object.value("pages"_L1), NavigationApp::kMaxPages);
        // Six apps with 400 pages each make 2400; a seventh with 101 makes 2501 and rejects the
        // document.
        m_totalPages += pages.size();
        if (m_totalPages > NavigationCatalog::kMaxTotalPages)
            reject(u"Navigation catalogue is too large."_s);

        const std::optional<QUrl> url = address(object.value("url"_L1));
        // Returning here leaves the pages unread, so a malformed page in a dropped app does not
        // reject the document.
        if (!url || !isAvailable(object)) {
            dropFrom(app.name);
            return std::nullopt;
        }
        app.url = *url;
        // Fresh for each app: the same address may appear under two apps, but only once within
        // one.
        QSet<QUrl> addresses;
        for (const QJsonValue &pageValue : pages) {
            std::optional<NavigationPage> page = readPage(pageValue);
            if (!page) {
                // The app itself is kept with its remaining pages, even when none remain.
                dropFrom(app.name);
                continue;
            }
            // The first entry at an address wins; a repeat is skipped without counting as a drop.
            if (addresses.contains(page->url))
                continue;
            addresses.insert(page->url);
            app.pages.append(std::move(*page));
        }
        app.icon
            = optionalLabel(object.value("icon"_L1), NavigationApp::kMaxIcon).value_or(QString());
        app.group = optionalLabel(object.value("group"_L1), NavigationApp::kMaxGroup);
        app.groupKey = optionalLabel(object.value("groupKey"_L1), NavigationApp::kMaxGroupKey);
        app.isOverview = flag(object, "isOverview"_L1);
        app.isCurrent = flag(object, "isCurrent"_L1);
        return app;
    }

    QList<NavigationPage> readFavourites(const QJsonArray &favourites)
    {
        QList<NavigationPage> pages;
        QSet<QUrl> addresses;
        for (const QJsonValue &value : favourites) {
            std::optional<NavigationPage> page = readPage(value);
            if (!page) {
                // A favourite belongs to no app, so there is no name to report; the catalogue just
                // becomes incomplete.
                m_dropped = true;
                continue;
            }
            if (addresses.contains(page->url))
                continue;
            addresses.insert(page->url);
            pages.append(std::move(*page));
        }
        return pages;
    }

    // None when the page is dropped. A bad title rejects the document even
    // when the page would be dropped.
    std::optional<NavigationPage> readPage(const QJsonValue &value) const
    {
        const QJsonObject object = entryObject(value);
        NavigationPage page;
        page.title = label(object.value("title"_L1), NavigationPage::kMaxTitle);
        const std::optional<QUrl> url = address(object.value("url"_L1));
        if (!url || !isAvailable(object))
            return std::nullopt;
        page.url = *url;
        page.icon
            = optionalLabel(object.value("icon"_L1), NavigationPage::kMaxIcon).value_or(QString());
        page.section = optionalLabel(object.value("section"_L1), NavigationPage::kMaxSection);
        page.badge = optionalLabel(object.value("badge"_L1), NavigationPage::kMaxBadge);
        page.active = flag(object, "active"_L1);
        return page;
    }

    std::optional<QUrl> address(const QJsonValue &value) const
    {
        // A missing or non-string address only drops the entry, whereas a bad label rejects the
        // document.
        if (!value.isString())
            return std::nullopt;
        return navigationPageUri(value.toString(), m_origin);
    }

    QUrl m_origin;
    QStringList m_failed;
    bool m_dropped = false;
    QSet<QString> m_ids;
    qsizetype m_totalPages = 0;
};

} // namespace

NavigationCatalog::NavigationCatalog(QList<NavigationApp> apps, QList<NavigationPage> favourites,
                                     std::optional<NavigationPage> allApps, bool complete,
                                     QStringList failedApps)
    : m_apps(std::move(apps))
    , m_favourites(std::move(favourites))
    , m_allApps(std::move(allApps))
    , m_complete(complete)
    , m_failedApps(std::move(failedApps))
{ }

NavigationCatalog NavigationCatalog::fromJson(const QJsonValue &json, const QUrl &origin)
{
    return CatalogReader(origin).read(json);
}
