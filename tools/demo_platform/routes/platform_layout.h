#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

struct DemoAccount;
struct DemoNavigation;

// The frame of every signed-in platform page, as the platform renders it:
// a top navigation bar (brand, the sections, the app switcher, notifications
// and the account menu, under the ids and classes the app reads) and the
// navigation drawer or rail (navigation_routes.h) above the page's own
// content, on a painted background.
//
// `path` is the page's path; the section it belongs to is marked active.
// `title` is plain text; `content` is inserted as it is.
QString platformPage(const QString &title, const DemoAccount &account, const QString &path,
                     const QString &content);
// The same with the navigation `navigation` describes in place of the usual.
QString platformPage(const QString &title, const DemoAccount &account, const QString &path,
                     const QString &content, const DemoNavigation &navigation);

// A page meant for a frame or a side panel: the same look, no navigation bar.
QString framedPage(const QString &title, const QString &content);

// The asset's platform status; of a list of statuses, the first.
QString assetStatus(const QJsonObject &asset);
// Whether a fleet asset's service is overdue, as its "service_reminders"
// say (the map derives the status from them).
bool assetServiceDue(const QJsonObject &asset);

// A small coloured label for an asset's platform status (a text or a list
// of texts), "Normal" when it has none worth showing.
QString statusPill(const QJsonObject &asset);

// "just now", "5 min ago", "3 h ago", "4 days ago".
QString timeAgo(const QDateTime &time, const QDateTime &now);

// A page's title with its subtitle (HTML as it stands).
QString heading(const QString &title, const QString &subtitle);
// A card with a table of these heading cells and rows, or "Nothing to show."
QString table(const QString &headings, const QString &rows);
// The asset's name over its reference and registration, as a table cell.
QString assetCell(const QJsonObject &asset);

// The addresses the platform's pages give an asset.
QString assetMapPath(const QString &assetId);
QString assetHistoryPath(const QString &assetId);
QString assetPrestartPath(const QString &assetId);

// The brand's wordmark, served for the navigation bar.
inline const QString kBrandLogoPath = QStringLiteral("/static/brand/logo.png");
