#pragma once

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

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

// What the primary profile's network does with its cookies when its HTTP
// cache is cleared (see clearPrimaryWebHttpCache).
enum class PrimaryCookies {
    Drop, // a sign-out or a fresh sign-in: no session stays
    // A change of account: the next account's session is already in, and
    // only its cookies ("sessionid" and "csrftoken") come back.
    KeepSession,
};

// Forgets what the platform's pages left in the primary web profile, so that
// the next account finds none of it: its HTTP cache and the site storage of
// `origin` (see the two below). Every sign-out, change of account and fresh
// sign-in calls it; platform pages that open after it wait for
// primaryWebSiteDataCleared().
void clearPrimaryWebData(const QUrl &origin, PrimaryCookies cookies);

// Forgets the site storage of `origin` in the primary web profile (local
// storage, IndexedDB, the Cache API, service workers), which a script clears
// in an empty page of that origin. A try that fails or gets no answer within
// a few seconds is logged and made again, until one succeeds; this
// completes then.
QCoro::Task<> clearPrimaryWebSiteData(QUrl origin);

// Whether a clearing of site data is under way: a platform page that opened
// now could store what the clearing then wipes.
bool primaryWebSiteDataClearing();

// Completes once every clearing of site data begun so far has succeeded; at
// once when none runs.
QCoro::Task<> primaryWebSiteDataCleared();

// Forgets the primary profile's HTTP cache: the profile moves to an empty
// cache folder of its own, and the old folder is removed on a worker.
//
// Moving starts the profile's network anew there and then, which forgets its
// cookies; `cookies` says which are handed back, for `origin`. (QtWebEngine's
// own clearing of the cache starts the network anew too, but at a later
// moment it does not report, which would take cookies set after the call
// with it.)
void clearPrimaryWebHttpCache(PrimaryCookies cookies, const QUrl &origin);

namespace detail {
// How long one try at clearing site data waits for its answer; tests make
// it short to see a try run out of time.
void setPrimaryWebClearingLimit(std::chrono::milliseconds limit);
} // namespace detail
