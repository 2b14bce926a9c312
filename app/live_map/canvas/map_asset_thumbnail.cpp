/*
 * Paints square asset photos and fetches them on demand. Painting drives the loading: paintEvent
 * asks the loader for the photo at its device pixel size, and a miss starts a request and leaves
 * the placeholder in place. When the decoded image enters the cache, loaded() makes the widgets
 * showing that URL repaint, and the repaint finds it there. Cache and pending set share one key of
 * size and URL, so the same photo at two pixel ratios is two entries.
 */
#include "app/live_map/canvas/map_asset_thumbnail.h"

#include "app/map_engines/map_marker_style.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Entries are inserted at QCache's default cost of 1, so this limits the number of photos, not
// their bytes.
constexpr int kCachedPhotos = 256;
// Photos bigger than this are not photos of an asset.
constexpr qint64 kMaxPhotoBytes = 8 * 1024 * 1024;

// Remembers nothing and sends nothing.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(443) == b.port(443);
}

} // namespace

MapThumbnailLoader::MapThumbnailLoader(QUrl platformOrigin, PlatformCookies platformCookies,
                                       QObject *parent)
    : QObject(parent)
    , m_origin(std::move(platformOrigin))
    , m_platformCookies(std::move(platformCookies))
    , m_network(new QNetworkAccessManager(this))
    , m_cache(kCachedPhotos)
{
    m_network->setCookieJar(new NoCookies(m_network));
}

QString MapThumbnailLoader::key(const QUrl &url, int pixelSide) const
{
    return QString::number(pixelSide) + u'|' + url.toString();
}

std::optional<QImage> MapThumbnailLoader::image(const QUrl &url, int pixelSide)
{
    const QString cacheKey = key(url, pixelSide);
    if (const QImage *cached = m_cache.object(cacheKey))
        return *cached;
    // A pending key returns at once, so repaints during a download start no second request.
    if (m_loading.contains(cacheKey) || url.scheme() != u"https"_s)
        return std::nullopt;
    m_loading.insert(cacheKey);
    QNetworkRequest request(url);
    // The session cookies go into a raw header of the request itself, so a request to the platform
    // may only be redirected within its origin. Other hosts get no cookies and may redirect
    // anywhere that does not drop from https to http.
    const bool platform = sameOrigin(url, m_origin);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         platform ? QNetworkRequest::SameOriginRedirectPolicy
                                  : QNetworkRequest::NoLessSafeRedirectPolicy);
    if (platform && m_platformCookies) {
        // The callback runs for each request, so the header holds the cookies of that moment,
        // joined as "a=1; b=2".
        QStringList pairs;
        for (const QNetworkCookie &cookie : m_platformCookies())
            pairs.append(QString::fromLatin1(cookie.toRawForm(QNetworkCookie::NameAndValueOnly)));
        if (!pairs.isEmpty())
            request.setRawHeader("Cookie", pairs.join(u"; "_s).toLatin1());
    }
    QNetworkReply *reply = m_network->get(request);
    reply->setParent(this);
    // The limit counts bytes as they arrive and so needs no declared length. abort() ends the
    // reply with an error, and the finished handler below then clears the pending key.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxPhotoBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, pixelSide, cacheKey] {
        reply->deleteLater();
        // Cleared before the error checks, so a failed photo can be requested again. Failures emit
        // nothing; the placeholder stays until some later paint asks anew.
        m_loading.remove(cacheKey);
        if (reply->error() != QNetworkReply::NoError)
            return;
        const QImage decoded = coverDecoded(reply->readAll(), pixelSide);
        if (decoded.isNull())
            return;
        // The cache owns this copy and may delete it on a later insert, which is why image()
        // returns by value.
        m_cache.insert(cacheKey, new QImage(decoded));
        Q_EMIT loaded(url);
    });
    return std::nullopt;
}

// Returns a null image for unreadable bytes or a side below 1. For 400 x 300 at side 96 the scale
// is 0.32, giving 128 x 96, and the clip starts at x 16, y 0. The max() keeps rounding from
// leaving a side shorter than the square.
QImage MapThumbnailLoader::coverDecoded(const QByteArray &bytes, int pixelSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty() || pixelSide < 1)
        return {};
    // Decode straight to the shown size: scaled so the shorter side fills
    // the square, then the middle cut out.
    const double scale = double(pixelSide) / std::min(source.width(), source.height());
    const QSize scaled(std::max(pixelSide, int(std::lround(source.width() * scale))),
                       std::max(pixelSide, int(std::lround(source.height() * scale))));
    reader.setScaledSize(scaled);
    reader.setScaledClipRect(QRect((scaled.width() - pixelSide) / 2,
                                   (scaled.height() - pixelSide) / 2, pixelSide, pixelSide));
    return reader.read();
}

MapAssetThumbnail::MapAssetThumbnail(MapThumbnailLoader *loader, QWidget *parent)
    : QWidget(parent)
    , m_loader(loader)
{
    setFixedSize(kSide, kSide);
    setAccessibleName(QString());
    if (loader)
        connect(loader, &MapThumbnailLoader::loaded, this, [this](const QUrl &url) {
            // The signal carries no size: the repaint looks the photo up at this widget's own
            // size, and loads that if it is missing.
            if (url == m_url)
                update();
        });
}

void MapAssetThumbnail::setImageUrl(const std::optional<QString> &imageUrl, const QUrl &baseUri)
{
    m_url = mapAssetThumbnailUrl(imageUrl, baseUri);
    update();
}

void MapAssetThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, CV::field(this));
    // At a pixel ratio of 1.5 this is 72; the 72-pixel photo is then drawn into the 48-unit box,
    // one image pixel per device pixel.
    const int pixels = int(std::lround(kSide * devicePixelRatioF()));
    std::optional<QImage> photo;
    if (m_url && m_loader)
        photo = m_loader->image(*m_url, pixels);
    if (photo) {
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(box, *photo);
        painter.restore();
    } else {
        paintCVIcon(painter, box, u"image"_s, CV::muted(this), 24);
    }
    painter.setPen(QPen(CV::border(this), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a unit inwards, the 1-wide pen lies wholly inside the widget; the radius shrinks by the
    // same half to follow the filled shape.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}
