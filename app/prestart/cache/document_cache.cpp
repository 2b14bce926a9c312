/*
 * Keeps PDF documents on disk by id, each with a second file recording the address it was
 * downloaded from. A download first works out the path and the resolved address, then answers from
 * disk if the record matches that address. Otherwise it fetches the body, checks how it starts and
 * writes both files. The public methods only pass their arguments to free coroutines.
 */
#include "app/prestart/cache/document_cache.h"

#include "app/config/environment_storage.h"
#include "app/prestart/cache/cache_download.h"
#include "app/prestart/cache/prestart_log.h"
#include "app/prestart/cache/question_image_cache.h"
#include "toolkit/foundation/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>

namespace {

const QString kDocumentFolder = QStringLiteral("prestart_documents");
constexpr qint64 kDocumentLimit = 64 * 1024 * 1024;
constexpr std::chrono::seconds kDocumentTime(60);

QCoro::Task<std::optional<QString>> documentFile(qint64 documentId)
{
    try {
        const QString folder
            = QDir(co_await environmentSupportDirectory()).filePath(kDocumentFolder);
        if (!makePrivateFolder(folder))
            co_return std::nullopt;
        co_return QDir(folder).filePath(QStringLiteral("%1.pdf").arg(documentId));
    } catch (const std::exception &error) {
        qCInfo(lcPrestart) << "no documents folder:" << error.what();
        co_return std::nullopt;
    }
}

QByteArray storedAddress(const QString &path)
{
    QFile file(path);
    // A missing or unreadable record comes back empty, which matches no resolved address and so
    // leads to a download.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(8192);
}

QCoro::Task<std::optional<QString>> downloadDocument(std::shared_ptr<QNetworkAccessManager> network,
                                                     qint64 documentId, QString address, QUrl base)
{
    const std::optional<QString> file = co_await documentFile(documentId);
    const std::optional<QUrl> url = QuestionImageCache::resolve(address, base);
    if (!file || !url)
        co_return std::nullopt;
    const QString record = *file + QStringLiteral(".url");
    const QByteArray source = url->toEncoded();
    if (QFileInfo(*file).isFile() && storedAddress(record) == source)
        co_return file;
    CacheDownload download;
    download.url = *url;
    download.maxBytes = kDocumentLimit;
    download.limit = kDocumentTime;
    const std::optional<QByteArray> body = co_await downloadForCache(network, download);
    // No acceptsType is set for this download, so the Content-Type is not looked at and the
    // leading bytes decide.
    if (!body || !body->startsWith("%PDF-"))
        co_return std::nullopt;
    // The body goes first: if writing it fails, the record is left alone and an older file is not
    // taken for one from the new address.
    if (!writePrivateFile(*file, *body) || !writePrivateFile(record, source))
        co_return std::nullopt;
    co_return file;
}

} // namespace

DocumentCache::DocumentCache(std::shared_ptr<QNetworkAccessManager> network)
    : m_network(network ? std::move(network) : std::make_shared<QNetworkAccessManager>())
{ }

QCoro::Task<std::optional<QString>> DocumentCache::fileFor(qint64 documentId) const
{
    return documentFile(documentId);
}

QCoro::Task<std::optional<QString>> DocumentCache::download(qint64 documentId, QString address,
                                                            QUrl base) const
{
    // The network pointer is copied into the coroutine's own parameters, so the manager outlives
    // this object if the download is still running.
    return downloadDocument(m_network, documentId, std::move(address), std::move(base));
}
