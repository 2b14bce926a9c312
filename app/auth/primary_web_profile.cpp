#include "app/auth/primary_web_profile.h"

#include "app/auth/web_cookie_store.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>

namespace {

const QString kStorageName = QStringLiteral("primary");

QPointer<QWebEngineProfile> &profileSlot()
{
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

QPointer<WebCookieStore> &storeSlot()
{
    static QPointer<WebCookieStore> store;
    return store;
}

// A profile must go after its pages and before the web engine shuts down:
// the store's page first, then the profile, while the application ends.
void releasePrimaryProfile()
{
    delete storeSlot().data();
    delete profileSlot().data();
}

} // namespace

QWebEngineProfile *primaryWebProfile()
{
    QPointer<QWebEngineProfile> &profile = profileSlot();
    if (!profile) {
        profile = new QWebEngineProfile(kStorageName);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // Added after the web engine's own clean-up, so it runs before it.
        qAddPostRoutine(releasePrimaryProfile);
    }
    return profile;
}

WebCookieStore &primaryCookieStore()
{
    QPointer<WebCookieStore> &store = storeSlot();
    if (!store)
        store = new WebCookieStore(primaryWebProfile());
    return *store;
}
