#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineScript>

#include <qcoro/qcorotask.h>

#include <chrono>

class QWebEnginePage;

// The navigation catalogue page script (resource
// ":/navigation/scripts/navigation_catalog.js"). Run in the top window of a
// page of the platform `origin`, it installs
// window.__corvessenNavigationCatalog = { documentId, read() }, whose read()
// gives the catalogue document that the page's navigation and lazy menus
// make; elsewhere it installs nothing. Its value is false in a frame or on
// another origin, true otherwise. `origin` goes into the text as a JSON
// string literal.
QString navigationCatalogScriptForOrigin(const QString &origin);

// The script as a user script for a page's collection: at document
// creation, main frame only, in the page's main world (where the desktop
// chrome script publishes the document id a read expects).
QWebEngineScript navigationCatalogUserScript(const QString &origin);

// What a read expects of the page it runs in.
struct NavigationCatalogPageRead
{
    // The document id the page's desktop chrome last reported; ignored for
    // a probe.
    QString expectedDocument;
    // The page's address as its tab knows it; checked only for a probe.
    QUrl expectedUrl;
    // A probe first runs the whole script, for pages where the user script
    // did not run.
    bool isProbe = false;
};

// The longest catalogue document, as JSON text, that a page may hand back.
inline constexpr qsizetype kMaxNavigationCatalogScriptResult = 8 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kNavigationCatalogReadLimit = std::chrono::seconds(30);

// The catalogue document that `page` reads for the platform `origin`,
// checked before any of it is used: JSON text within
// kMaxNavigationCatalogScriptResult, an object of "version" 1. The page may
// be gone at any await. Throws NavigationCatalogFormatException "Navigation
// catalogue unavailable." for an error, no answer within `limit`, or a
// result that fails the checks.
QCoro::Task<QJsonObject>
readNavigationCatalogDocument(QPointer<QWebEnginePage> page, QString origin,
                              NavigationCatalogPageRead read,
                              std::chrono::milliseconds limit = kNavigationCatalogReadLimit);

// The checks above on what a read handed back (the JSON text).
QJsonObject navigationCatalogDocumentFromScript(const QVariant &result);
