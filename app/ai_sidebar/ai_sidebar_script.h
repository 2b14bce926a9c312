#pragma once

#include <QString>
#include <QVariant>

// The AI sidebar page script (resource ":/ai_sidebar/scripts/ai_sidebar.js")
// with `origin` written as a JSON string in place of its placeholder. Run in
// the top window of a platform page it installs window.__corvessenAiSidebar
// (configure, snapshot, open, hide, setDocked, setWidth, setTheme) and
// evaluates to true; elsewhere it installs nothing and evaluates to false.
QString aiSidebarScriptForOrigin(const QString &origin);

// A value as a JavaScript literal: every value the app puts into a page
// script goes in JSON-encoded.
QString aiSidebarJsonLiteral(const QVariant &value);

// One command to the page: calls `method` of window.__corvessenAiSidebar
// with the JSON-encoded argument (none when invalid), answering false when
// the page has no such object.
QString aiSidebarCommandScript(const QString &method, const QVariant &argument = {});

// configure(options), then the page's snapshot() when configure answered
// true; nothing otherwise.
QString aiSidebarConfigureScript(const QVariantMap &options);
