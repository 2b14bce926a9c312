/*
 * Sorts a page address into an express section by testing its encoded path against fixed paths,
 * prefixes and whole-path patterns. destination() tries the sections in turn and returns at the
 * first match; a path that fits none falls through to nullopt. The patterns are static, so they
 * are built at first use and shared by later calls.
 */
#include "app/express/express_navigation.h"

#include <QRegularExpression>

#include <initializer_list>

namespace {

bool isOneOf(const QString &path, std::initializer_list<QLatin1StringView> texts)
{
    for (const QLatin1StringView text : texts) {
        if (path == text)
            return true;
    }
    return false;
}

bool startsWithOneOf(const QString &path, std::initializer_list<QLatin1StringView> prefixes)
{
    for (const QLatin1StringView prefix : prefixes) {
        if (path.startsWith(prefix))
            return true;
    }
    return false;
}

// hasMatch() accepts a match anywhere in the path; it is the \A and \z in the patterns that make
// it cover the whole.
bool matchesWhole(const QString &path, const QRegularExpression &pattern)
{
    return pattern.match(path).hasMatch();
}

bool isReport(const QString &path)
{
    // The job id is a run of hex digits and hyphens, and a number without leading zeros may
    // follow: /api/report-jobs/3f-a0/download/ and /api/report-jobs/3f-a0/download/2/ match,
    // /api/report-jobs/3f-a0/download/0/ does not.
    static const QRegularExpression reportJob(
        QStringLiteral("\\A/api/report-jobs/[0-9a-fA-F-]+/download/(?:[1-9][0-9]*/)?\\z"));
    static const QRegularExpression download(QStringLiteral("\\A/download/[1-9][0-9]*/\\z"));
    return isOneOf(path, {QLatin1StringView("/reports/"), QLatin1StringView("/automatic-reports/")})
        || startsWithOneOf(path, {QLatin1StringView("/report-"), QLatin1StringView("/reports/")})
        || matchesWhole(path, reportJob) || matchesWhole(path, download);
}

bool isAccount(const QString &path)
{
    static const QRegularExpression linkedSignIn(
        QStringLiteral("\\A/(?:connect|disconnect)-(?:google|microsoft|apple)/\\z"));
    return path == QLatin1StringView("/profile/") || path.startsWith(QLatin1StringView("/account/"))
        || isOneOf(path,
                   {QLatin1StringView("/account-deleted/"),
                    QLatin1StringView("/website-user-history/"),
                    QLatin1StringView("/change-password/")})
        || matchesWhole(path, linkedSignIn);
}

} // namespace

std::optional<ExpressDestination> ExpressNavigation::destination(const QUrl &uri)
{
    // The encoded form keeps an escape such as %2F as it is, so an escaped slash does not count as
    // a path separator below.
    const QString path = uri.path(QUrl::FullyEncoded);
    // Both are compared whole: as a prefix, "/" would claim every absolute path.
    if (isOneOf(path, {QLatin1StringView("/app/home/"), QLatin1StringView("/")}))
        return ExpressDestination::home;
    if (path == QLatin1StringView("/map/") || path.startsWith(QLatin1StringView("/map-view/")))
        return ExpressDestination::map;
    if (path == QLatin1StringView("/native-hub/notifications/"))
        return ExpressDestination::inbox;
    // The prefix ends in a hyphen, so it does not cover /notifications/, which needs its own test.
    if (path == QLatin1StringView("/notifications/")
        || path.startsWith(QLatin1StringView("/notification-")))
        return ExpressDestination::notifications;
    if (isReport(path))
        return ExpressDestination::reports;
    if (startsWithOneOf(path, {QLatin1StringView("/pre-start"), QLatin1StringView("/inductions/")})
        || path == QLatin1StringView("/app/offline-prestarts/"))
        return ExpressDestination::prestarts;
    if (startsWithOneOf(path,
                        {QLatin1StringView("/installer-page/"), QLatin1StringView("/installer/")}))
        return ExpressDestination::installer;
    if (isAccount(path))
        return ExpressDestination::account;
    // These asset pages count as part of the map, beside the map's own paths tested above.
    if (path == QLatin1StringView("/asset_immobilisation/")
        || path == QLatin1StringView("/asset_settings/")
        || path.startsWith(QLatin1StringView("/asset-settings/")))
        return ExpressDestination::map;
    return std::nullopt;
}
