#pragma once

#include "app/webview/desktop_web_chrome_state.h"

#include <QString>

// The desktop chrome page script with its first "__PLATFORM_ORIGIN__"
// replaced by `origin` as a JSON string. Run in the top frame of a document
// of that origin it installs `window.__corvessenDesktopChrome` (documentId,
// configure, perform, close, topColor) and evaluates to true; anywhere else
// it evaluates to false.
QString desktopWebChromeScriptForOrigin(const QString &origin);

// What the page host tells the script of one document.
struct DesktopWebChromeOptions
{
    bool active = false;
    bool enabled = false;
    bool hideSidebar = false;
    QString documentToken;
};

// Evaluates to the script's answer to `configure` with `options`, closing
// the page's menus first when the page is not active; false without the
// script. Every value is written into the source as JSON.
QString desktopWebChromeConfigureScript(const DesktopWebChromeOptions &options);

// Evaluates to the script's answer to `perform` of `action`, or false when
// the document's chrome is missing or has another document id. Both values
// are written into the source as JSON.
QString desktopWebChromePerformScript(DesktopWebChromeAction action, const QString &documentId);
