#include "app/auth/primary_web_profile.h"

#include "app/auth/auth_log.h"
#include "app/auth/web_cookie_store.h"
#include "toolkit/foundation/background_task.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/foundation/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <chrono>
#include <memory>
#include <utility>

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

// The HTTP cache lives in a folder of its own under the profile's cache
// folder, named in kCurrentCache, so that a clearing can move to a new one
// in one step and remove the old one at leisure.
const QString kCachePrefix = QStringLiteral("http-");
const QString kCurrentCache = QStringLiteral("current");
// The folder QtWebEngine itself kept the cache in before it had one of ours.
const QString kOwnCache = QStringLiteral("Cache");

QString &cacheRootSlot()
{
    static QString root;
    return root;
}

QString currentCacheName(const QString &root)
{
    static const QRegularExpression name(QStringLiteral("^http-[0-9a-f]{32}$"));
    QFile file(root + u'/' + kCurrentCache);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString named = QString::fromUtf8(file.read(64)).trimmed();
    return name.match(named).hasMatch() ? named : QString();
}

QString newCacheName(const QString &root)
{
    const QString named = kCachePrefix + QUuid::createUuid().toString(QUuid::Id128);
    if (!makePrivateFolder(root) || !writePrivateFile(root + u'/' + kCurrentCache, named.toUtf8()))
        qCWarning(lcAuth) << "the web cache folder could not be recorded; it is cleared at start";
    return named;
}

// The network that a clearing left keeps writing its cache for a moment
// while it shuts down, so a removal can meet files made after it began.
void removeCache(const QString &folder)
{
    constexpr int kAttempts = 50;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (QDir(folder).removeRecursively() || !QFileInfo::exists(folder))
            return;
        QThread::msleep(100);
    }
}

// Removes every cache folder of `root` but `kept`: what a clearing left
// behind, or the cache of a run that ended before it could record its own.
void sweepCaches(const QString &root, const QString &kept)
{
    backgroundWorkers().start([root, kept] {
        const QFileInfoList folders
            = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo &folder : folders) {
            const bool cache
                = folder.fileName() == kOwnCache || isOwnTemporaryFolder(folder, kCachePrefix);
            if (cache && folder.fileName() != kept && !folder.isSymLink())
                removeCache(folder.filePath());
        }
    });
}

// Before the profile has loaded anything: the cache folder recorded last
// time, or a new one when none was (or a clearing could not record its own).
void placeCache(QWebEngineProfile *profile)
{
    const QString root = profile->cachePath();
    cacheRootSlot() = root;
    QString current = currentCacheName(root);
    if (current.isEmpty())
        current = newCacheName(root);
    profile->setCachePath(root + u'/' + current);
    sweepCaches(root, current);
}

// Released once every clearing begun so far has finished: each clearing's
// latch waits for the one before it as well.
std::shared_ptr<Latch<void>> &siteDataClearedSlot()
{
    static std::shared_ptr<Latch<void>> cleared = Latch<void>::released();
    return cleared;
}

QCoro::Task<> releaseAfter(std::shared_ptr<Latch<void>> earlier, std::shared_ptr<Latch<void>> mine,
                           std::shared_ptr<Latch<void>> all)
{
    co_await Latch<void>::wait(earlier);
    co_await Latch<void>::wait(mine);
    all->complete();
}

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
        placeCache(profile);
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
    const auto all = Latch<void>::create();
    releaseAfter(std::exchange(siteDataClearedSlot(), all), cleared, all);
    co_await Latch<void>::wait(cleared);
}

bool primaryWebSiteDataClearing()
{
    return !siteDataClearedSlot()->isDone();
}

QCoro::Task<> primaryWebSiteDataCleared()
{
    co_await Latch<void>::wait(siteDataClearedSlot());
}

void clearPrimaryWebHttpCache(PrimaryCookies cookies)
{
    QWebEngineProfile *profile = primaryWebProfile();
    WebCookieStore &store = primaryCookieStore();
    const QString root = cacheRootSlot();
    const QString next = newCacheName(root);
    profile->setCachePath(root + u'/' + next);
    store.networkStartedAnew(cookies == PrimaryCookies::Keep);
    sweepCaches(root, next);
}
