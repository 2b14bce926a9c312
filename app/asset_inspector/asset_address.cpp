/*
 * Shows a position as coordinates straight away and replaces them with a street address when the
 * geocoding request answers. setAsset() stores the inputs and decides between a lookup, a mere
 * reset and nothing; _lookup() resets and starts run(), which waits for the reply and ends in
 * refreshView(). A reset raises m_generation, and run() compares its own number after the wait, so
 * an answer to an outdated question changes nothing. CoordinateAddress reuses this by wrapping a
 * bare coordinate in an asset record.
 */
#include "app/asset_inspector/asset_address.h"

#include "app/widgets/cv_icon_button.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <qcoro/qcoronetworkreply.h>

using namespace Qt::StringLiterals;

namespace {

// A reply larger than this is not a reverse-geocoding answer.
constexpr qint64 kLargestReply = 1024 * 1024;

QString coordinate(double value)
{
    // Writes the fewest digits that read back as the same double, so the request carries the full
    // position: 52.1 stays "52.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

AssetAddress::AssetAddress(QString host, QWidget *parent)
    : QWidget(parent)
    , m_host(std::move(host))
{
    setObjectName(u"asset-address"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_text = new QLabel(this);
    m_text->setObjectName(u"asset-address-text"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_busy = new QLabel(u"…"_s, this);
    m_busy->setObjectName(u"asset-address-busy"_s);
    m_busy->setToolTip(u"Looking up address"_s);
    row->addWidget(m_busy);
    m_button = new CVIconButton(u"refresh"_s, u"Update address"_s, QSize(24, 24), 16, this);
    m_button->setObjectName(u"asset-address-lookup"_s);
    m_button->setColour(QColor(0x8a, 0x90, 0x96));
    connect(m_button, &CVIconButton::clicked, this, &AssetAddress::_lookup);
    row->addWidget(m_button);
    refreshView();
}

AssetAddress::~AssetAddress()
{
    _invalidate();
}

void AssetAddress::setAsset(const LiveMapAsset &asset, const QString &accessToken)
{
    std::optional<Position> position;
    if (asset.hasPosition())
        position = Position {*asset.latitude(), *asset.longitude()};
    // Both comparisons must come before the members are overwritten below. Gaining or losing a
    // position also counts as a move.
    const bool fresh = asset.id() != m_assetId || accessToken != m_token;
    const bool moved = position != m_position;
    m_assetId = asset.id();
    m_token = accessToken;
    m_position = position;
    if (fresh) {
        _lookup();
    } else if (moved) {
        _invalidate();
        refreshView();
    }
}

void AssetAddress::_invalidate()
{
    // Raised before the abort, because abort() can finish the reply at once and resume run()
    // inside this call; run() must then already find itself outdated.
    ++m_generation;
    if (m_inFlight)
        m_inFlight->abort();
    m_inFlight.clear();
    m_address.reset();
    m_loading = false;
    m_failed = false;
}

bool AssetAddress::_current(quint64 generation, const QString &assetId,
                            const std::optional<Position> &at, const QString &token) const
{
    return generation == m_generation && assetId == m_assetId && at == m_position
        && token == m_token;
}

void AssetAddress::_lookup()
{
    if (!m_position)
        return;
    _invalidate();
    m_loading = true;
    refreshView();
    run(m_generation);
}

QCoro::Task<> AssetAddress::run(quint64 generation)
{
    // The widget can be destroyed during the wait, so this pointer is tested before members are
    // used again. The copies below record which question the answer belongs to.
    QPointer<AssetAddress> self(this);
    const QString assetId = m_assetId;
    const std::optional<Position> at = m_position;
    const QString token = m_token;
    std::optional<QString> address;
    // A token of another form sends no request; the address stays empty and the lookup ends as
    // failed, with the coordinates still shown.
    if (detail::isMapboxPublicToken(token)) {
        if (!_client)
            _client = std::make_unique<QNetworkAccessManager>();
        // The service takes longitude first: latitude 52.5 and longitude 13.4 give
        // "13.4,52.5.json".
        QUrl url(u"https://"_s + m_host + u"/geocoding/v5/mapbox.places/"_s
                 + coordinate(at->longitude) + u',' + coordinate(at->latitude) + u".json"_s);
        QUrlQuery query;
        query.addQueryItem(u"access_token"_s, token);
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        // The token is part of the URL, so a redirect is not followed; its status is not 200 and
        // the lookup counts as failed.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = _client->get(request);
        m_inFlight = reply;
        // The limit holds for the whole lookup, however slowly the reply
        // trickles in; an oversized reply stops as soon as it is one.
        bool tooLarge = false;
        // The reply is the timer's context, so the timer dies with it and cannot abort a later
        // lookup.
        QTimer::singleShot(m_timeout, reply, &QNetworkReply::abort);
        connect(reply, &QNetworkReply::downloadProgress, reply,
                [reply, &tooLarge](qint64 received, qint64 total) {
                    // The total is -1 while the length is unknown, so the received bytes are
                    // tested too; a declared total above 1048576 stops the download early.
                    if (received > kLargestReply || total > kLargestReply) {
                        tooLarge = true;
                        reply->abort();
                    }
                });
        co_await reply;
        if (!self) {
            reply->deleteLater();
            co_return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status == 200 && !tooLarge)
            address = detail::readAddressReply(reply->readAll());
        reply->deleteLater();
        // A newer lookup may have stored its own reply here, which must stay abortable.
        if (m_inFlight == reply)
            m_inFlight.clear();
    }
    // An outdated run leaves the loading and failed flags alone, as they now describe whatever
    // replaced it.
    if (!self || !_current(generation, assetId, at, token))
        co_return;
    m_loading = false;
    m_address = address;
    m_failed = !address;
    refreshView();
}

QString AssetAddress::shownText() const
{
    if (!m_position)
        return u"GPS position unavailable"_s;
    if (m_address)
        return *m_address;
    // Five decimals are for display only: 52.520008 and 13.404954 show as "52.52001, 13.40495".
    return QString::number(m_position->latitude, 'f', 5) + u", "_s
        + QString::number(m_position->longitude, 'f', 5);
}

void AssetAddress::refreshView()
{
    m_text->setText(shownText());
    // The busy mark and the button exclude each other, and both hide without a position, when
    // there is nothing to look up.
    m_busy->setVisible(m_position && m_loading);
    m_button->setVisible(m_position && !m_loading);
    m_button->setLabel(m_failed        ? u"Retry address lookup"_s
                           : m_address ? u"Refresh address"_s
                                       : u"Update address"_s);
}

void AssetAddress::setTimeout(std::chrono::milliseconds timeout)
{
    // Read when a request starts, so a lookup already running keeps its old limit.
    m_timeout = timeout;
}

CoordinateAddress::CoordinateAddress(QString host, QWidget *parent)
    : QWidget(parent)
    , m_host(std::move(host))
{
    setObjectName(u"coordinate-address"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

QString CoordinateAddress::assetId(double latitude, double longitude)
{
    // The hyphen separator stands beside a minus sign for a negative longitude: 1.5 and -2.25 give
    // "coord-1.500000--2.250000".
    return u"coord-"_s + QString::number(latitude, 'f', 6) + u'-'
        + QString::number(longitude, 'f', 6);
}

QString CoordinateAddress::identity(double latitude, double longitude)
{
    return u"coord-"_s + QString::number(latitude, 'f', 6) + u','
        + QString::number(longitude, 'f', 6);
}

void CoordinateAddress::setCoordinate(double latitude, double longitude, const QString &accessToken)
{
    // Another coordinate is another line, with a lookup of its own.
    const QString key = identity(latitude, longitude);
    // Coordinates equal to six decimals share a line: 10.0000001 and 10.0000002 both read
    // "10.000000". Deleting the old line aborts its pending lookup.
    if (key != m_identity || !m_line) {
        m_identity = key;
        delete m_line.data();
        m_line = new AssetAddress(m_host, this);
        layout()->addWidget(m_line);
    }
    const QJsonObject location {{u"latitude"_s, latitude}, {u"longitude"_s, longitude}};
    // Also runs for a kept line, so that a changed token still starts a lookup.
    m_line->setAsset(LiveMapAsset::fromJson(assetId(latitude, longitude),
                                            QJsonObject {{u"location"_s, location}}),
                     accessToken);
}
