#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

// Loads asset photos for the fleet rows: https only, with a plain request
// that carries nothing of the platform session (as the inspector's photo),
// decoded off the UI thread at the size they are shown (48 logical pixels
// times the device pixel ratio, cover fitted) and kept in a small cache. A
// photo that fails is not asked for again.
class MapThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit MapThumbnailLoader(QObject *parent = nullptr);

    // The decoded photo when it is cached; otherwise starts loading it
    // (once) and emits loaded() when it arrives.
    std::optional<QImage> image(const QUrl &url, int pixelSide);
    static QImage coverDecoded(const QByteArray &bytes, int pixelSide);

Q_SIGNALS:
    void loaded(const QUrl &url);

private:
    static QString key(const QUrl &url, int pixelSide);
    QCoro::Task<> decode(QString cacheKey, QUrl url, QByteArray bytes, int pixelSide);

    QNetworkAccessManager *m_network;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};
