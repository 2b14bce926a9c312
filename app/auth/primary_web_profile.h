#pragma once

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
