#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// The asset photos of the app, as the toolkit's image cache would keep
// them: fetched with one plain client (no platform session, no added
// header), decoded on a worker straight to the size they show at, and kept
// by address and size while memory allows, so that a view made again shows
// its photo at once and nothing is fetched twice for it. A photo larger
// than 20 MiB, or one that does not decode, fails; a failure is tried again
// only after a while.
class AssetPhotoLoader : public QObject
{
    Q_OBJECT

public:
    // The application's own, which goes with the application.
    static AssetPhotoLoader &shared();

    // The photo at `uri` cut to a square of `pixels`, covering it; none
    // while it loads (which this starts) and once it failed.
    std::optional<QImage> thumbnail(const QUrl &uri, int pixels);
    // The photo at `uri` fitted inside `bounds`, never larger than it is;
    // a null image when it fails.
    QCoro::Task<QImage> fitted(QUrl uri, QSize bounds);

    // The bytes of the photo at `uri`, decoded to cover a square of
    // `pixels` (`cover`) or to fit inside `bounds`: what the worker runs.
    static QImage decodeCover(const QByteArray &bytes, int pixels);
    static QImage decodeFitted(const QByteArray &bytes, QSize bounds);

Q_SIGNALS:
    // A thumbnail of `uri` arrived, or failed, at `pixels`.
    void thumbnailReady(const QUrl &uri, int pixels);

private:
    explicit AssetPhotoLoader(QObject *parent);

    static QString keyOf(const QUrl &uri, int pixels);
    QCoro::Task<> loadThumbnail(QUrl uri, int pixels);

    std::unique_ptr<QNetworkAccessManager> m_client;
    QCache<QString, QImage> m_thumbnails;
    QHash<QString, bool> m_loading;
    // When each failed key failed.
    QHash<QString, qint64> m_failedAt;
    QElapsedTimer m_clock;
};

// The body at `uri`, fetched with a plain request through `client`; empty
// when it fails or holds more than `cap` bytes (reading stops there).
QCoro::Task<QByteArray> fetchAssetPhotoBytes(QNetworkAccessManager &client, QUrl uri, qint64 cap);
