#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>

class QWebEnginePage;

// The page scripts that read and change a platform page's profile
// preferences (resource ":/profile/scripts/profile_preferences.js"). Every
// value goes into the text as a JSON string literal.

// Installs the page global where it belongs and yields its read(): the
// preferences message, null when the page is not readable, or false in a
// frame or on another origin.
QString readProfilePreferencesScriptForOrigin(const QString &origin);

// Installs the page global and yields apply(stamp, kind, value): true when
// the page started the change. `kind` is "theme" or "client".
QString applyProfilePreferenceScriptForOrigin(const QString &origin, const QString &kind,
                                              const QString &stamp, const QString &value);

// The body of an asynchronous script: false unless it runs in the top frame
// of a page of `origin` whose page global carries `documentId`, else the
// awaited outcome of the document's last theme change.
QString waitProfilePreferenceScriptForOrigin(const QString &origin, const QString &documentId);

// How long the shell waits for a theme save to settle.
inline constexpr std::chrono::milliseconds kProfilePreferenceWaitLimit = std::chrono::seconds(20);

// The value of `script` in the page's main world. Throws
// ProfileSettingsException when the page goes away or gives no answer
// within `limit`.
QCoro::Task<QVariant> evaluateProfileScript(QPointer<QWebEnginePage> page, QString script,
                                            std::chrono::milliseconds limit);

// The awaited value of the asynchronous script `body` (a function body that
// may await), as evaluateProfileScript() fails: a script's value cannot be
// a promise, so the outcome lands in a page slot that is polled.
QCoro::Task<QVariant> evaluateAsyncProfileScript(QPointer<QWebEnginePage> page, QString body,
                                                 std::chrono::milliseconds limit);
