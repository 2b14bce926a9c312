#pragma once

#include <QHash>
#include <QString>

// The platform's web map page as native code reads it: the map engines'
// keys, the CSRF token, the account's kind and client choices, and the fleet
// statistics panel. Reached as DemoState::feature<DemoMapPage>().
struct DemoMapPage
{
    // Public demo keys: they have the platforms' forms and open nothing.
    static inline const QString kMapboxToken = QStringLiteral("pk.demoCorvessenMapToken0123456789");
    static inline const QString kGoogleMapsKey
        = QStringLiteral("AIzaDemoCorvessenMapsKey_0123456789");
    static inline const QString kMapScriptPath
        = QStringLiteral("/static/js/corvessen/map_view/map_view_display.js");

    // --- Switches for tests ---
    // The keys are written in the platform's map script instead of the page.
    bool keysInMapScript = false;
    // "/telematics/set-client/" answers as usual but forgets the choice.
    bool ignoreClientChoice = false;
    // Markup written before the page's own content (a hostile page).
    QString leadingMarkup;
    // The page answers this status to a signed-in account (0: the page).
    int refusal = 0;

    // Requests answered, by path (after the session check).
    QHash<QString, int> requestCounts;
};
