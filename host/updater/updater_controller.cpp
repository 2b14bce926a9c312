#include "host/updater/updater_controller.h"

#include "host/updater/update_signature.h"
#include "platform/delete_later.h"

#include <qcoro/qcoronetworkreply.h>

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QScopeGuard>

#include <chrono>

namespace {

const QString kFeedReadError
    = QStringLiteral("An error occurred in retrieving update information. Please try again later.");
const QString kDownloadError
    = QStringLiteral("An error occurred while downloading the update. Please try again later.");
const QString kSignatureError
    = QStringLiteral("The update is improperly signed and could not be validated. Please try "
                     "again later or contact the app developer.");
const QString kSaveError = QStringLiteral(
    "The update could not be saved in your downloads folder. Check that it has room and try "
    "again.");

constexpr qint64 kMaximumFeedBytes = 4LL * 1024 * 1024;
constexpr std::chrono::milliseconds kTransferTimeout(30000);

bool isHttpsUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

// Reads an https address into memory, refusing more than `limit` bytes and
// any redirect that would leave https.
QCoro::Task<std::optional<QByteArray>> fetch(QPointer<QNetworkAccessManager> network, QUrl url,
                                             qint64 limit)
{
    if (!network || !isHttpsUrl(url))
        co_return std::nullopt;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(kTransferTimeout.count()));
    const detail::DeleteLaterPtr<QNetworkReply> reply(network->get(request));
    QNetworkReply *raw = reply.get();
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, limit](qint64 received, qint64 total) {
                         if (received > limit || total > limit)
                             raw->abort();
                     });
    co_await raw;
    if (raw->error() != QNetworkReply::NoError || !isHttpsUrl(raw->url()))
        co_return std::nullopt;
    const QByteArray body = raw->readAll();
    if (body.size() > limit)
        co_return std::nullopt;
    co_return body;
}

// Keeps what a server names its file to letters, digits and ".-_+", so that
// the name cannot reach another folder or hide itself.
QString cleanFileName(const QString &name, const QString &fallback)
{
    QString clean;
    for (const QChar c : name) {
        const bool safe = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'.' || c == u'-'
            || c == u'_' || c == u'+';
        if (safe)
            clean.append(c);
    }
    while (clean.startsWith(u'.'))
        clean.remove(0, 1);
    clean.truncate(120);
    return clean.isEmpty() ? fallback : clean;
}

QString unusedPath(const QDir &directory, const QString &name)
{
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString candidate = directory.filePath(name);
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = directory.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
    return candidate;
}

} // namespace

UpdaterController::UpdaterController(UpdaterSettings settings,
                                     std::unique_ptr<UpdaterUserDriver> driver, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_driver(std::move(driver))
{ }

UpdaterController::~UpdaterController() = default;

void UpdaterController::checkForUpdates()
{
    runSession(this);
}

QCoro::Task<> UpdaterController::runCheck()
{
    return runSession(this);
}

QCoro::Task<> UpdaterController::runSession(QPointer<UpdaterController> self)
{
    if (!self || self->m_checking)
        co_return;
    self->m_checking = true;
    Q_EMIT self->checkStarted();
    const auto finished = qScopeGuard([self] {
        if (!self)
            return;
        self->m_checking = false;
        Q_EMIT self->checkFinished();
    });
    try {
        const std::optional<AppcastItem> update = co_await self->findUpdate();
        if (!self)
            co_return;
        const QString current = self->m_settings.currentVersion;
        if (!update) {
            self->m_driver->showUpToDate(current);
            co_return;
        }
        const bool download = co_await self->m_driver->askToDownload(*update, current);
        if (!self || !download)
            co_return;
        const QByteArray bytes = co_await self->downloadVerified(*update);
        if (!self)
            co_return;
        self->m_driver->showReadyToInstall(*update, self->saveUpdate(*update, bytes));
    } catch (const UpdaterException &error) {
        if (self)
            self->m_driver->showError(error.message());
    }
}

QCoro::Task<std::optional<AppcastItem>> UpdaterController::findUpdate()
{
    const QUrl feedUrl = m_settings.feedUrl;
    const QString current = m_settings.currentVersion;
    const std::optional<QByteArray> feed
        = co_await fetch(QPointer(&m_network), feedUrl, kMaximumFeedBytes);
    if (!feed)
        throw UpdaterException(kFeedReadError);
    co_return newestUpdate(parseAppcast(*feed, feedUrl), current);
}

QCoro::Task<QByteArray> UpdaterController::downloadVerified(AppcastItem item)
{
    const QByteArray publicKey = m_settings.publicKey;
    const std::optional<QByteArray> signature = decodeStrictBase64(item.edSignature);
    if (!signature)
        throw UpdaterException(kSignatureError);
    const qint64 limit
        = item.length >= 0 ? std::min(item.length, kMaximumDownloadBytes) : kMaximumDownloadBytes;
    const std::optional<QByteArray> bytes = co_await fetch(QPointer(&m_network), item.url, limit);
    if (!bytes)
        throw UpdaterException(kDownloadError);
    if (!verifyEd25519Signature(*bytes, *signature, publicKey))
        throw UpdaterException(kSignatureError);
    co_return *bytes;
}

QString UpdaterController::saveUpdate(const AppcastItem &item, const QByteArray &bytes) const
{
    const QDir directory(m_settings.downloadDirectory);
    if (!directory.mkpath(QStringLiteral(".")))
        throw UpdaterException(kSaveError);
    const QString fallback
        = cleanFileName(QStringLiteral("corvessen-update-") + item.displayVersion(),
                        QStringLiteral("corvessen-update"));
    const QString path = unusedPath(directory, cleanFileName(item.url.fileName(), fallback));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw UpdaterException(kSaveError);
    return path;
}
