#include "app/auth/primary_web_profile.h"

#include "app/auth/auth_log.h"
#include "app/auth/web_cookie_store.h"
#include "toolkit/foundation/background_task.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/foundation/private_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QString kStorageName = QStringLiteral("primary");
constexpr std::chrono::seconds kClearingLimit {5};
constexpr std::chrono::seconds kRetryCap {30};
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

std::chrono::milliseconds &clearingLimitSlot()
{
    static std::chrono::milliseconds limit = kClearingLimit;
    return limit;
}

enum class ClearingTry { cleared, notLoaded, unanswered };

// One try: an empty document given the platform's origin, whose storage is
// the platform pages' own; nothing is asked of the platform.
QCoro::Task<ClearingTry> clearSiteDataOnce(QUrl origin)
{
    std::unique_ptr<QWebEnginePage, void (*)(QWebEnginePage *)> page(
        new QWebEnginePage(primaryWebProfile()), [](QWebEnginePage *done) { done->deleteLater(); });
    const auto answered = Latch<ClearingTry>::create();
    QObject::connect(page.get(), &QWebEnginePage::loadFinished, page.get(),
                     [page = page.get(), answered](bool loaded) {
                         if (!loaded) {
                             answered->complete(ClearingTry::notLoaded);
                             return;
                         }
                         page->runJavaScript(
                             kClearSiteData.arg(QStringLiteral("'%1'").arg(kCleared)));
                     });
    QObject::connect(page.get(), &QWebEnginePage::titleChanged, page.get(),
                     [answered](const QString &title) {
                         if (title == kCleared)
                             answered->complete(ClearingTry::cleared);
                     });
    QTimer::singleShot(clearingLimitSlot(), page.get(),
                       [answered] { answered->complete(ClearingTry::unanswered); });
    page->setHtml(QStringLiteral("<!DOCTYPE html><title></title>"),
                  origin.resolved(QUrl(QStringLiteral("/"))));
    const ClearingTry outcome = co_await Latch<ClearingTry>::wait(answered);
    co_return outcome;
}

std::chrono::milliseconds siteDataRetryDelay(int attempt)
{
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(1 << std::min(attempt, 5)),
                                               kRetryCap);
}

// Until a try succeeds: what the last account stored must not reach the
// next one, however long the renderer takes to answer.
QCoro::Task<> clearUntilDone(QUrl origin, std::shared_ptr<Latch<void>> cleared)
{
    for (int attempt = 0;; ++attempt) {
        QCoro::Task<ClearingTry> trying = clearSiteDataOnce(origin);
        const ClearingTry outcome = co_await std::move(trying);
        if (outcome == ClearingTry::cleared)
            break;
        const std::chrono::milliseconds delay = siteDataRetryDelay(attempt);
        qCWarning(lcAuth).noquote()
            << (outcome == ClearingTry::notLoaded
                    ? QStringLiteral(
                        "the web site data could not be cleared: its page did not load;")
                    : QStringLiteral("the web site data was not cleared in time;"))
            << "trying again in" << delay.count() << "ms";
        co_await QCoro::sleepFor(delay);
    }
    cleared->complete();
}

// The live cookies of the session at `origin`: the last one of each name
// that a request there carries.
QList<QNetworkCookie> sessionCookiesAt(const WebCookieStore &store, const QUrl &origin)
{
    QList<QNetworkCookie> kept;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const char *name : {"sessionid", "csrftoken"}) {
        std::optional<QNetworkCookie> last;
        for (const QNetworkCookie &cookie : store.cookiesFor(origin)) {
            const bool live = !cookie.value().isEmpty()
                && (cookie.isSessionCookie() || cookie.expirationDate() > now);
            if (cookie.name() == name && live)
                last = cookie;
        }
        if (last)
            kept.append(*last);
    }
    return kept;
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
    const auto cleared = Latch<void>::create();
    const auto all = Latch<void>::create();
    releaseAfter(std::exchange(siteDataClearedSlot(), all), cleared, all);
    clearUntilDone(std::move(origin), cleared);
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

void clearPrimaryWebHttpCache(PrimaryCookies cookies, const QUrl &origin)
{
    QWebEngineProfile *profile = primaryWebProfile();
    WebCookieStore &store = primaryCookieStore();
    const QUrl root = origin.resolved(QUrl(QStringLiteral("/")));
    const QList<QNetworkCookie> kept = cookies == PrimaryCookies::KeepSession
        ? sessionCookiesAt(store, root)
        : QList<QNetworkCookie>();
    const QString folder = cacheRootSlot();
    const QString next = newCacheName(folder);
    profile->setCachePath(folder + u'/' + next);
    store.networkStartedAnew(kept, root);
    sweepCaches(folder, next);
}

void clearPrimaryWebData(const QUrl &origin, PrimaryCookies cookies)
{
    clearPrimaryWebHttpCache(cookies, origin);
    clearPrimaryWebSiteData(origin);
}

namespace detail {

void setPrimaryWebClearingLimit(std::chrono::milliseconds limit)
{
    clearingLimitSlot() = limit;
}

} // namespace detail
