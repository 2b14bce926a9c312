#include "app/auth/primary_web_profile.h"

#include "app/auth/web_cookie_store.h"
#include "toolkit/foundation/latch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <chrono>
#include <memory>

namespace {

const QString kStorageName = QStringLiteral("primary");
constexpr std::chrono::seconds kClearingLimit {5};
const QString kCleared = QStringLiteral("corvessen-site-data-cleared");

// Clears the storage of the page's origin, then names the page kCleared.
// A database still open in a closing page goes once that page has gone.
const QString kClearSiteData = QStringLiteral(R"js((async function () {
  try { localStorage.clear(); } catch (e) {}
  const steps = [];
  if (self.indexedDB && indexedDB.databases)
    steps.push(indexedDB.databases().then(function (databases) {
      return Promise.all(databases.map(function (database) {
        return new Promise(function (done) {
          const request = indexedDB.deleteDatabase(database.name);
          request.onsuccess = request.onerror = request.onblocked = done;
        });
      }));
    }));
  if (self.caches)
    steps.push(caches.keys().then(function (names) {
      return Promise.all(names.map(function (name) { return caches.delete(name); }));
    }));
  if (navigator.serviceWorker)
    steps.push(navigator.serviceWorker.getRegistrations().then(function (registrations) {
      return Promise.all(registrations.map(function (registration) {
        return registration.unregister();
      }));
    }));
  await Promise.allSettled(steps);
  document.title = %1;
})(); true)js");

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

QCoro::Task<> clearPrimaryWebSiteData(QUrl origin)
{
    QWebEngineProfile *profile = primaryWebProfile();
    // An empty document given the platform's origin: its storage is the
    // platform pages' own, and nothing is asked of the platform.
    std::unique_ptr<QWebEnginePage, void (*)(QWebEnginePage *)> page(
        new QWebEnginePage(profile), [](QWebEnginePage *done) { done->deleteLater(); });
    const auto cleared = Latch<void>::create();
    QObject::connect(page.get(), &QWebEnginePage::loadFinished, page.get(),
                     [page = page.get(), cleared](bool loaded) {
                         if (!loaded) {
                             cleared->complete();
                             return;
                         }
                         page->runJavaScript(
                             kClearSiteData.arg(QStringLiteral("'%1'").arg(kCleared)));
                     });
    QObject::connect(page.get(), &QWebEnginePage::titleChanged, page.get(),
                     [cleared](const QString &title) {
                         if (title == kCleared)
                             cleared->complete();
                     });
    QTimer::singleShot(kClearingLimit, page.get(), [cleared] { cleared->complete(); });
    page->setHtml(QStringLiteral("<!DOCTYPE html><title></title>"),
                  origin.resolved(QUrl(QStringLiteral("/"))));
    co_await Latch<void>::wait(cleared);
}
