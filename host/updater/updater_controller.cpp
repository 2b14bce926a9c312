/*
 * Runs an update check as a coroutine: it fetches the feed, asks the user, streams the package
 * into a hidden file, checks that file on a worker thread and renames it into place. The network
 * helpers report failure as none or false, the steps above them turn that into an
 * UpdaterException, and runSession() hands its message to the driver. The session holds the
 * controller through a QPointer and tests it after each wait, since the controller may be gone by
 * then. m_checking covers the whole session, including the time the question is open.
 */
#include "host/updater/updater_controller.h"

#include "host/updater/update_package.h"
#include "host/updater/update_signature.h"
#include "platform/delete_later.h"
#include "toolkit/foundation/background_task.h"

#include <qcoro/qcoronetworkreply.h>

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <chrono>

#include <unistd.h>

namespace {

const QString kFeedReadError
    = QStringLiteral("An error occurred in retrieving update information. Please try again later.");
const QString kDownloadError
    = QStringLiteral("An error occurred while downloading the update. Please try again later.");
const QString kSignatureError
    = QStringLiteral("The update is improperly signed and could not be validated. Please try "
                     "again later or contact the app developer.");
const QString kPackageError
    = QStringLiteral("The update is not a package for this computer. Please try again later or "
                     "contact the app developer.");
const QString kNotNewerError
    = QStringLiteral("The update is not newer than the version you have. Please try again later "
                     "or contact the app developer.");
const QString kSaveError = QStringLiteral(
    "The update could not be saved in your downloads folder. Check that it has room and try "
    "again.");

constexpr qint64 kMaximumFeedBytes = 4LL * 1024 * 1024;
constexpr std::chrono::milliseconds kTransferTimeout(30000);
// Names tried for a kept update before giving up ("name (1).deb", ...).
constexpr int kMaximumNameTries = 1000;

bool isHttpsUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

QNetworkRequest httpsRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // Redirects from https to https are followed, and those down to http are refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The timeout counts time without any bytes moving, not the whole transfer, so a long download
    // that keeps advancing is not cut off after 30 seconds.
    request.setTransferTimeout(static_cast<int>(kTransferTimeout.count()));
    return request;
}

// Reads an https address into memory, refusing more than `limit` bytes and
// any redirect that would leave https.
QCoro::Task<std::optional<QByteArray>> fetch(QPointer<QNetworkAccessManager> network, QUrl url,
                                             qint64 limit)
{
    if (!network || !isHttpsUrl(url))
        co_return std::nullopt;
    const detail::DeleteLaterPtr<QNetworkReply> reply(network->get(httpsRequest(url)));
    QNetworkReply *raw = reply.get();
    // An early stop for oversized answers. The total is -1 when the server names no length, and
    // then only the received count can trigger it. abort() finishes the reply with an error, which
    // ends the wait below.
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, limit](qint64 received, qint64 total) {
                         if (received > limit || total > limit)
                             raw->abort();
                     });
    co_await raw;
    // After redirects, url() is the address that really answered, so it is checked again.
    if (raw->error() != QNetworkReply::NoError || !isHttpsUrl(raw->url()))
        co_return std::nullopt;
    const QByteArray body = raw->readAll();
    // Progress signals need not come for every piece of data, so this final size is the one that
    // decides.
    if (body.size() > limit)
        co_return std::nullopt;
    co_return body;
}

// What a download's handlers share with it: the reply may outlive the
// coroutine that started it by a turn of the event loop.
struct Stream
{
    QPointer<QFile> file;
    qint64 limit = 0;
    qint64 written = 0;
    bool failed = false;

    // Takes what arrived; a failed write or bytes past the limit end it.
    void take(QNetworkReply *reply)
    {
        const QByteArray chunk = reply->readAll();
        written += chunk.size();
        // Once set, failed stays set and later chunks are dropped, so nothing is written behind a
        // gap. Exactly `limit` bytes are still accepted.
        if (failed || written > limit || !file || file->write(chunk) != chunk.size())
            failed = true;
    }
};

// Streams an https address into `file` under the rules of fetch(): a
// download of hundreds of megabytes never sits in memory.
QCoro::Task<bool> download(QPointer<QNetworkAccessManager> network, QUrl url, qint64 limit,
                           QPointer<QFile> file)
{
    if (!network || !file || !isHttpsUrl(url))
        co_return false;
    const detail::DeleteLaterPtr<QNetworkReply> reply(network->get(httpsRequest(url)));
    QNetworkReply *raw = reply.get();
    const auto stream = std::make_shared<Stream>(Stream {file, limit});
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, stream] {
        stream->take(raw);
        if (stream->failed)
            raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, limit](qint64, qint64 total) {
                         // Stops at once when the announced length is already too large, before
                         // that much has been written.
                         if (total > limit)
                             raw->abort();
                     });
    co_await raw;
    // Picks up bytes that no readyRead handler has taken. With none left it writes an empty chunk,
    // which changes nothing while the file exists.
    stream->take(raw);
    // QFile buffers its writes, so a full disk may show up only at the flush.
    co_return raw->error() == QNetworkReply::NoError &&isHttpsUrl(raw->url()) && !stream->failed
        && file && file->flush();
}

// Keeps what a server names its file to letters, digits and ".-_+", so that
// the name cannot reach another folder or hide itself.
QString cleanFileName(const QString &name, const QString &fallback)
{
    // "../../a b.deb" first becomes "....ab.deb" and, with its leading dots removed, "ab.deb". A
    // name with nothing left gives the fallback.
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

// "name.deb", then "name (1).deb", "name (2).deb", ...
QString candidatePath(const QDir &directory, const QString &name, int attempt)
{
    if (attempt == 0)
        return directory.filePath(name);
    // Only the last suffix is split off, so "app_1.2.3.deb" becomes "app_1.2.3 (1).deb". The
    // chained arg() calls rely on cleaned names holding no "%", which a later call could take for
    // a placeholder.
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return directory.filePath(
        QStringLiteral("%1 (%2)%3").arg(info.completeBaseName()).arg(attempt).arg(suffix));
}

// What a finished download goes through on a worker thread: the signature
// over the whole file, the package's own version, then the disk.
struct DownloadCheck
{
    QString partPath;
    QByteArray signature;
    QByteArray publicKey;
    QString currentVersion;
    QString directory;
    QString name;

    QString checkedVersion(QFile &file) const
    {
        const qint64 size = file.size();
        // Mapping lets the whole file be checked as one array without copying it to the heap. An
        // empty file cannot be mapped and counts as a failed download.
        uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
        if (!mapped)
            throw UpdaterException(kDownloadError);
        // Unmaps on every way out, the throws below included. The returned version is a QString
        // with its own text, so it does not depend on the mapping.
        const auto unmap = qScopeGuard([&] { file.unmap(mapped); });
        const QByteArrayView bytes(reinterpret_cast<const char *>(mapped), size);
        // The signature comes first, so the package parser only sees bytes that the key has
        // signed.
        if (!verifyEd25519Signature(bytes, signature, publicKey))
            throw UpdaterException(kSignatureError);
        const std::optional<QString> version = debianPackageVersion(bytes);
        if (!version || !isReleaseVersion(*version))
            throw UpdaterException(kPackageError);
        // An equal version is refused as well as an older one.
        if (compareVersions(*version, currentVersion) <= 0)
            throw UpdaterException(kNotNewerError);
        return *version;
    }

    VerifiedUpdate operator()() const
    {
        QFile file(partPath);
        if (!file.open(QIODevice::ReadOnly))
            throw UpdaterException(kDownloadError);
        const QString version = checkedVersion(file);
        // Forces the data to disk before the rename, so that a crash cannot leave the final name
        // on a file whose contents were never written.
        if (::fsync(file.handle()) != 0)
            throw UpdaterException(kSaveError);
        file.close();
        // A QTemporaryFile is created for its owner alone. This widens it to rw-r--r--, so that
        // package tools running as another user can read it.
        if (!QFile::setPermissions(partPath,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ReadGroup | QFileDevice::ReadOther))
            throw UpdaterException(kSaveError);
        // A rename never replaces a file here: one the user has is skipped.
        const QDir folder(directory);
        for (int attempt = 0; attempt < kMaximumNameTries; ++attempt) {
            const QString path = candidatePath(folder, name, attempt);
            if (QFile::rename(partPath, path))
                return {path, version};
            // The rename failed although the name is free, so the cause is not a clash and another
            // number would not help.
            if (!QFileInfo::exists(path))
                break;
        }
        throw UpdaterException(kSaveError);
    }
};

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
    // A QCoro task starts at once and keeps running when the returned object is dropped, so the
    // session goes on after this call returns.
    runSession(this);
}

QCoro::Task<> UpdaterController::runCheck()
{
    return runSession(this);
}

QCoro::Task<> UpdaterController::runSession(QPointer<UpdaterController> self)
{
    // There is no wait between this test and setting the flag, so two calls on the same thread
    // cannot both get through.
    if (!self || self->m_checking)
        co_return;
    self->m_checking = true;
    Q_EMIT self->checkStarted();
    // Runs on every exit from here on, whether by co_return or exception. The flag is cleared
    // before the signal, so a slot of checkFinished may start a new check directly.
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
        // A "no" ends the session without any message.
        const bool download = co_await self->m_driver->askToDownload(*update, current);
        if (!self || !download)
            co_return;
        const VerifiedUpdate saved = co_await self->downloadVerified(*update);
        if (!self)
            co_return;
        self->m_driver->showReadyToInstall(saved.version, saved.path);
    } catch (const UpdaterException &error) {
        // The controller owns the driver, so without the controller there is nobody left to show
        // the error.
        if (self)
            self->m_driver->showError(error.message());
    }
}

QCoro::Task<std::optional<AppcastItem>> UpdaterController::findUpdate()
{
    // Copied before the wait, so that the code after it reads no member of a controller that may
    // be gone.
    const QUrl feedUrl = m_settings.feedUrl;
    const QString current = m_settings.currentVersion;
    const std::optional<QByteArray> feed
        = co_await fetch(QPointer(&m_network), feedUrl, kMaximumFeedBytes);
    if (!feed)
        throw UpdaterException(kFeedReadError);
    co_return newestUpdate(parseAppcast(*feed, feedUrl), current);
}

QCoro::Task<VerifiedUpdate> UpdaterController::downloadVerified(AppcastItem item)
{
    // Decoded before anything is fetched: a malformed signature costs no download.
    const std::optional<QByteArray> signature = decodeStrictBase64(item.edSignature);
    if (!signature)
        throw UpdaterException(kSignatureError);
    const QDir directory(m_settings.downloadDirectory);
    // Creates the folder with any missing parents, and succeeds if it already exists.
    if (!directory.mkpath(QStringLiteral(".")))
        throw UpdaterException(kSaveError);
    // The version text comes from the feed, so the fallback name is cleaned like any other.
    const QString fallback
        = cleanFileName(QStringLiteral("corvessen-update-") + item.displayVersion(),
                        QStringLiteral("corvessen-update"));
    // Holds copies of all that the worker thread needs, so that it never touches the controller.
    // The first field, the path, is filled in once the temporary file exists.
    DownloadCheck check {{},
                         *signature,
                         m_settings.publicKey,
                         m_settings.currentVersion,
                         directory.absolutePath(),
                         cleanFileName(item.url.fileName(), fallback)};
    // Hidden until it checked out, and gone with this frame unless it was
    // kept.
    auto part = std::make_unique<QTemporaryFile>(
        directory.filePath(QStringLiteral(".corvessen-update-XXXXXX.part")));
    if (!part->open())
        throw UpdaterException(kSaveError);
    // The X's are replaced when the file is opened, so the name is asked for only now. The file
    // lies in the target folder, which keeps the later rename within one file system.
    check.partPath = part->fileName();
    // The feed's length can lower the limit but not raise it: 10 MiB announced allows 10 MiB, 600
    // MiB allows 512 MiB, and a negative length also allows 512 MiB.
    const qint64 limit
        = item.length >= 0 ? std::min(item.length, kMaximumDownloadBytes) : kMaximumDownloadBytes;
    const bool downloaded
        = co_await download(QPointer(&m_network), item.url, limit, QPointer<QFile>(part.get()));
    if (!downloaded)
        throw UpdaterException(kDownloadError);
    // Closing leaves the file on disk; its removal comes with the destructor. `part` therefore has
    // to stay alive while the worker opens the file by its path.
    part->close();
    QCoro::Task<VerifiedUpdate> checking = runInBackground(backgroundWorkers(), check);
    // If the check throws, the auto-removal below is never switched off, and the partial file goes
    // with the frame.
    const VerifiedUpdate saved = co_await std::move(checking);
    // Renamed: there is nothing left for the temporary file to remove.
    part->setAutoRemove(false);
    co_return saved;
}
