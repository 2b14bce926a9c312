#pragma once

#include <QUrl>

#include <qcoro/qcorotask.h>

class QWebEngineProfile;
class WebCookieStore;

// The primary web profile: the named profile every platform page of the
// signed-in user opens in, so its cookie store is "the web view's cookie
// store" that sign-in reads and restores. Made on first use, lives as long as
// the application. The first page that opens in it gives it the user agent
// with the app's token (see webSessionUserAgent).
//
// It keeps no cookies on disk: the session cookie's only copy that survives a
// restart is the keychain backup, which the sign-in gate puts back. (Cookies
// on disk would be kept in the clear, and QtWebEngine never reports them, so
// nothing could read them anyway.)
QWebEngineProfile *primaryWebProfile();

// The cookies of the primary web profile.
WebCookieStore &primaryCookieStore();

// Forgets what the platform's pages stored in the primary profile, so that
// the next account finds none of it: the site storage of `origin` (local
// storage, IndexedDB, the Cache API, service workers), which a script clears
// in an empty page of that origin. Completes once the script has answered,
// or after a few seconds without an answer.
//
// The HTTP cache stays: QtWebEngine 6.4 clears it only by starting the
// profile's network anew, which drops its cookies (kept in memory only) at
// a moment it does not report, even cookies set after the call; the session
// of whoever signs in next would go with them.
QCoro::Task<> clearPrimaryWebSiteData(QUrl origin);
