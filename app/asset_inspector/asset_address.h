#pragma once

#include "app/asset_inspector/asset_address_reply.h"
#include "app/platform_data/live_map_asset.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class CVIconButton;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

// The address line of a live asset without a platform address: its
// coordinates at once, then the street address Mapbox's reverse geocoding
// gives for them, with a button to look it up again. The lookup goes
// straight to the map service with the platform's public token and carries
// nothing of the platform session. A moved asset shows its new coordinates
// and waits for the user to ask again.
class AssetAddress : public QWidget
{
    Q_OBJECT

public:
    // `host`: the map service's host (and port), a setting.
    AssetAddress(QString host, QWidget *parent = nullptr);
    ~AssetAddress() override;

    // A new asset or token looks the address up; only a new position
    // forgets the address without a lookup.
    void setAsset(const LiveMapAsset &asset, const QString &accessToken);
    // Starts a lookup of the current position.
    void _lookup();

    // 15 s for the whole lookup unless told (tests wait less).
    void setTimeout(std::chrono::milliseconds timeout);

    QString shownText() const;
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }

private:
    struct Position
    {
        double latitude = 0;
        double longitude = 0;
        friend bool operator==(const Position &, const Position &) = default;
    };

    QCoro::Task<> run(quint64 generation);
    void _invalidate();
    bool _current(quint64 generation, const QString &assetId, const std::optional<Position> &at,
                  const QString &token) const;
    void refreshView();

    QString m_host;
    std::chrono::milliseconds m_timeout {15000};
    std::unique_ptr<QNetworkAccessManager> _client;
    QPointer<QNetworkReply> m_inFlight;
    quint64 m_generation = 0;
    QString m_assetId;
    std::optional<Position> m_position;
    QString m_token;
    std::optional<QString> m_address;
    bool m_loading = false;
    bool m_failed = false;
    QLabel *m_text = nullptr;
    QLabel *m_busy = nullptr;
    CVIconButton *m_button = nullptr;
};

// The address line of a bare coordinate (a Bluetooth tag's place): an
// asset address line for a stand-in record at that coordinate; another
// coordinate starts a fresh line and lookup.
class CoordinateAddress : public QWidget
{
    Q_OBJECT

public:
    explicit CoordinateAddress(QString host, QWidget *parent = nullptr);

    void setCoordinate(double latitude, double longitude, const QString &accessToken);
    AssetAddress *line() const { return m_line; }

    // The stand-in record's id and the line's identity.
    static QString assetId(double latitude, double longitude);
    static QString identity(double latitude, double longitude);

private:
    QString m_host;
    QString m_identity;
    QPointer<AssetAddress> m_line;
};
