#pragma once

#include <QCache>
#include <QImage>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Loads asset photos for the fleet rows: https only, decoded at the size
// they are shown (48 logical pixels times the device pixel ratio, cover
// fitted), kept in a small cache. Its network access keeps no cookies: only
// a photo on the platform's own origin carries the platform session, and
// then only through redirects that stay on that origin.
class MapThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    using PlatformCookies = std::function<QList<QNetworkCookie>()>;

    MapThumbnailLoader(QUrl platformOrigin, PlatformCookies platformCookies,
                       QObject *parent = nullptr);

    // The decoded photo when it is cached; otherwise starts loading it
    // (once) and emits loaded() when it arrives.
    std::optional<QImage> image(const QUrl &url, int pixelSide);
    static QImage coverDecoded(const QByteArray &bytes, int pixelSide);

Q_SIGNALS:
    void loaded(const QUrl &url);

private:
    QString key(const QUrl &url, int pixelSide) const;

    QUrl m_origin;
    PlatformCookies m_platformCookies;
    QNetworkAccessManager *m_network;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_loading;
};

// The 48 x 48 asset photo of a fleet row: a rounded square in the theme's
// field colour with its border, the photo cover-fitted inside, or an image
// placeholder until it arrives (and when it fails or there is none).
class MapAssetThumbnail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 48;

    MapAssetThumbnail(MapThumbnailLoader *loader, QWidget *parent = nullptr);

    // The asset's "image_main_url"; resolved against the platform origin.
    void setImageUrl(const std::optional<QString> &imageUrl, const QUrl &baseUri);
    std::optional<QUrl> url() const { return m_url; }

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<MapThumbnailLoader> m_loader;
    std::optional<QUrl> m_url;
};
