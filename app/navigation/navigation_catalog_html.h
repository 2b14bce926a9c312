#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class HtmlDocument;

// The HTTP reader of the navigation catalogue failed; the message is for
// logs only (its callers show their own text).
class NavigationCatalogApiException : public AppException
{
public:
    using AppException::AppException;
};

// A reply status other than 200.
class NavigationHttpStatusException : public NavigationCatalogApiException
{
public:
    explicit NavigationHttpStatusException(int status)
        : NavigationCatalogApiException(QStringLiteral("Menu request failed (%1).").arg(status))
        , m_status(status)
    { }

    int status() const { return m_status; }

private:
    int m_status;
};

// Reading the navigation the platform renders into its pages: the mobile
// drawer, the rail sidebar or the app switcher with the top navigation bar,
// the quick-access tiles, and the apps' lazy menus. The page script reads
// the same structures with the same rules inside a loaded page. Nothing
// here waits; every function throws NavigationCatalogApiException.
namespace navigation_html {

inline constexpr int kMaxApps = 80;
inline constexpr int kMaxPages = 2000;
inline constexpr qint64 kMaxAppsPageBytes = 2'097'152;
inline constexpr qint64 kMaxMenuBytes = 1'048'576;
inline constexpr qsizetype kMaxFragment = 262'144;
inline constexpr int kMaxFragmentElements = 6000;

struct MutablePage
{
    QString title;
    QUrl url;
    QString icon;
    QString section;
    QString badge;
    bool active = false;

    // The catalogue document's page object.
    QJsonObject toJson() const;
};

struct MutableApp
{
    QString id;
    QString name;
    QString icon;
    QUrl url;
    QString group;
    QString groupKey;
    bool isOverview = false;
    bool isCurrent = false;
    QList<MutablePage> pages;

    // The catalogue document's app object.
    QJsonObject toJson() const;
};

// A lazy menu to fetch for the app at `app` (an index into the apps).
struct MenuJob
{
    qsizetype app = 0;
    QUrl url;
};

struct ParsedDocument
{
    QList<MutableApp> apps;
    QList<MenuJob> jobs;
    QList<MutablePage> favourites;
    std::optional<MutablePage> allApps;

    int pageCount() const;
    // The catalogue document: complete exactly when `failedApps` is empty.
    QJsonObject toCatalogueDocument(const QStringList &failedApps) const;
};

// The platform's apps page at `pageUrl`, read against `origin`.
ParsedDocument parseDocument(const QString &html, const QUrl &origin, const QUrl &pageUrl);
ParsedDocument parseDocument(const HtmlDocument &document, const QUrl &origin, const QUrl &pageUrl);

// The pages of a lazy menu reply from `menuUrl`.
QList<MutablePage> parseMenu(const QByteArray &body, const QByteArray &contentType,
                             const QUrl &menuUrl, const QUrl &origin);

// Puts a menu's pages in place of the app's: the menu's first, in its order,
// then rendered pages the menu lacks, the app's own address at the front.
void applyMenu(MutableApp &app, const QList<MutablePage> &menu);

// A link's address when it is a safe platform page of `origin`, resolved
// against `base`; none otherwise.
std::optional<QUrl> safeUrl(const std::optional<QString> &raw, const QUrl &origin,
                            const QUrl &base);

} // namespace navigation_html
