// Raster basemap tiles for the tile map: "/tiles/<style>/<z>/<x>/<y>.png" with
// the styles "standard", "dark" and "satellite", and the same tiles in the
// shape of the Mapbox raster API that the live map asks for,
// "/styles/v1/mapbox/<style>/tiles/512/<z>/<x>/<y>". The world is made up here:
// fractal land and sea, pulled towards the rough places of the continents so
// that the fleet's cities stand on land, with hill shading and a graticule.
// It is the same at every zoom and continuous across tile edges, so panning
// and zooming look like a real map without any map data. Tests make tiles
// fail or stall through DemoTileKnobs.
#include "tools/demo_platform/routes/tile_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/routes.h"

#include <QBuffer>
#include <QCache>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr int kTileSize = 256;
constexpr int kMaxZoom = 20;
constexpr double kSeaLevel = 0.5;

enum class TileStyle { Standard, Dark, Satellite };

struct TileRequest
{
    TileStyle style = TileStyle::Standard;
    int zoom = 0;
    int x = 0;
    int y = 0;
};

// Generated tiles, so that a map that pans back and forth costs little.
struct DemoTiles
{
    QCache<QString, QByteArray> png {256};
};

std::optional<int> parseIndex(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^(0|[1-9][0-9]{0,6})$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

std::optional<TileStyle> parseStyle(const QString &text)
{
    if (text == QLatin1String("standard"))
        return TileStyle::Standard;
    if (text == QLatin1String("dark"))
        return TileStyle::Dark;
    if (text == QLatin1String("satellite"))
        return TileStyle::Satellite;
    return std::nullopt;
}

// Mapbox style ids ("streets-v12", "dark-v11", "satellite-streets-v12")
// by their family.
std::optional<TileStyle> parseMapboxStyle(const QString &text)
{
    if (text.startsWith(QLatin1String("dark-")))
        return TileStyle::Dark;
    if (text.startsWith(QLatin1String("satellite")))
        return TileStyle::Satellite;
    if (text.startsWith(QLatin1String("streets-")) || text.startsWith(QLatin1String("light-"))
        || text.startsWith(QLatin1String("outdoors-")))
        return TileStyle::Standard;
    return std::nullopt;
}

std::optional<TileRequest> parseTile(const DemoRequest &request)
{
    QString ySegment = request.pathParameter(QStringLiteral("y"));
    const QString styleText = request.pathParameter(QStringLiteral("style"));
    const bool mapbox = request.path.startsWith(QLatin1String("/styles/"));
    if (!mapbox && !ySegment.endsWith(QLatin1String(".png")))
        return std::nullopt;
    if (!mapbox)
        ySegment.chop(4);
    const auto style = mapbox ? parseMapboxStyle(styleText) : parseStyle(styleText);
    const auto zoom = parseIndex(request.pathParameter(QStringLiteral("z")));
    const auto x = parseIndex(request.pathParameter(QStringLiteral("x")));
    const auto y = parseIndex(ySegment);
    if (!style || !zoom || !x || !y || *zoom > kMaxZoom)
        return std::nullopt;
    const int tiles = 1 << *zoom;
    if (*x >= tiles || *y >= tiles)
        return std::nullopt;
    return TileRequest {*style, *zoom, *x, *y};
}

// Value noise on an integer lattice, repeating every `period` cells east to
// west so that the world wraps at the antimeridian.
double latticeValue(qint64 column, qint64 row, qint64 period, quint32 seed)
{
    column = ((column % period) + period) % period;
    quint64 h = quint64(column) * 0x9E3779B97F4A7C15ULL ^ quint64(row) * 0xC2B2AE3D27D4EB4FULL
        ^ quint64(seed) * 0x165667B19E3779F9ULL;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return double(h >> 11) / double(1ULL << 53);
}

double smooth(double t)
{
    return t * t * (3 - 2 * t);
}

double valueNoise(double u, double v, qint64 period, quint32 seed)
{
    const double x = u * double(period);
    const double y = v * double(period);
    const auto column = qint64(std::floor(x));
    const auto row = qint64(std::floor(y));
    const double fx = smooth(x - double(column));
    const double fy = smooth(y - double(row));
    const double top = std::lerp(latticeValue(column, row, period, seed),
                                 latticeValue(column + 1, row, period, seed), fx);
    const double bottom = std::lerp(latticeValue(column, row + 1, period, seed),
                                    latticeValue(column + 1, row + 1, period, seed), fx);
    return std::lerp(top, bottom, fy);
}

// Height at world position (u, v), both 0..1, in about 0..1; sea below 0.5.
// Finer octaves only matter once the zoom shows them.
double elevation(double u, double v, int octaves)
{
    double sum = 0;
    double weight = 0;
    double amplitude = 1;
    qint64 period = 6;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += amplitude * valueNoise(u, v, period, quint32(octave));
        weight += amplitude;
        amplitude *= 0.5;
        period *= 2;
    }
    return sum / weight;
}

// Rough ellipses of the continents, in degrees: centre and half-axes.
struct Landmass
{
    double latitude;
    double longitude;
    double latitudeRadius;
    double longitudeRadius;
};

constexpr std::array kLandmasses {
    Landmass {-25, 136, 15, 24}, Landmass {-29, 149, 9, 6},   Landmass {50, 80, 22, 70},
    Landmass {5, 20, 30, 22},    Landmass {48, -100, 22, 35}, Landmass {-15, -60, 28, 18},
    Landmass {72, -40, 10, 18},  Landmass {-88, 0, 8, 400},
};

// Near 1 inside a continent, falling to 0 beyond its edge; overlapping
// ellipses merge smoothly, so no crease shows where they meet.
double landBias(double latitude, double longitude)
{
    double sea = 1;
    for (const Landmass &land : kLandmasses) {
        const double east = std::fmod(longitude - land.longitude + 540, 360) - 180;
        const double a = (latitude - land.latitude) / land.latitudeRadius;
        const double b = east / land.longitudeRadius;
        sea *= 1 - std::exp(-(a * a + b * b));
    }
    return 1 - sea;
}

QRgb blend(QRgb a, QRgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return qRgb(int(std::lerp(qRed(a), qRed(b), t)), int(std::lerp(qGreen(a), qGreen(b), t)),
                int(std::lerp(qBlue(a), qBlue(b), t)));
}

QRgb shade(QRgb color, double light)
{
    const auto channel = [light](int value) { return std::clamp(int(value * light), 0, 255); };
    return qRgb(channel(qRed(color)), channel(qGreen(color)), channel(qBlue(color)));
}

struct Palette
{
    QRgb deepWater;
    QRgb shallowWater;
    QRgb lowland;
    QRgb highland;
    QRgb coast;
    QRgb grid;
    double relief;
    double gridStrength;
};

Palette paletteOf(TileStyle style)
{
    switch (style) {
    case TileStyle::Dark:
        return {qRgb(0x16, 0x22, 0x2e),
                qRgb(0x1f, 0x30, 0x40),
                qRgb(0x2b, 0x2d, 0x31),
                qRgb(0x3a, 0x3c, 0x3f),
                qRgb(0x4c, 0x5d, 0x6b),
                qRgb(0x45, 0x49, 0x50),
                0.25,
                1};
    case TileStyle::Satellite:
        return {qRgb(0x08, 0x1d, 0x33),
                qRgb(0x1a, 0x45, 0x5e),
                qRgb(0x3d, 0x5a, 0x2a),
                qRgb(0x85, 0x74, 0x52),
                qRgb(0xc9, 0xbb, 0x8e),
                qRgb(0xf0, 0xf0, 0xe8),
                0.6,
                0.45};
    case TileStyle::Standard:
        break;
    }
    return {qRgb(0x8e, 0xbf, 0xd8),
            qRgb(0xaa, 0xd3, 0xdf),
            qRgb(0xf2, 0xef, 0xe9),
            qRgb(0xd5, 0xe3, 0xc4),
            qRgb(0x7f, 0xa9, 0xbd),
            qRgb(0xc9, 0xc3, 0xb8),
            0.2,
            1};
}

// Degrees between graticule lines: the finest of a round series that keeps
// lines at least about 120 pixels apart.
double graticuleStep(double worldPixels)
{
    static constexpr std::array steps {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                                       0.2,   0.5,   1.0,   2.0,  5.0,  10.0, 30.0};
    const double pixelsPerDegree = worldPixels / 360;
    for (const double step : steps) {
        if (step * pixelsPerDegree >= 120)
            return step;
    }
    return steps.back();
}

bool crossesMultiple(double from, double to, double step)
{
    return std::floor(from / step) != std::floor(to / step);
}

double latitudeAt(double v)
{
    return 360 / std::numbers::pi * std::atan(std::exp((0.5 - v) * 2 * std::numbers::pi)) - 90;
}

// Where a pixel offset into tile number `tileIndex` lies across the world, 0..1.
double worldFraction(int tileIndex, double offset, double worldPixels)
{
    return (double(tileIndex) * kTileSize + offset) / worldPixels;
}

QImage renderTile(const TileRequest &tile)
{
    const double worldPixels = double(kTileSize) * double(1 << tile.zoom);
    const int octaves = std::min(tile.zoom + 7, 22);
    const Palette palette = paletteOf(tile.style);
    const double step = graticuleStep(worldPixels);

    // One extra row and column for the slopes and coast at the far edges.
    constexpr int side = kTileSize + 1;
    std::vector<double> heights(side * side);
    for (int row = 0; row < side; ++row) {
        const double v = worldFraction(tile.y, row + 0.5, worldPixels);
        const double latitude = latitudeAt(v);
        for (int column = 0; column < side; ++column) {
            const double u = worldFraction(tile.x, column + 0.5, worldPixels);
            const double bias = landBias(latitude, u * 360 - 180);
            heights[row * side + column] = elevation(u, v, octaves) + 0.35 * (bias - 0.45);
        }
    }

    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    // Every octave adds about as much slope, so the finer levels, which
    // have more octaves, are toned down to shade alike.
    const double slopeScale = worldPixels / 256 * 60 / octaves;
    for (int row = 0; row < kTileSize; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        const double vTop = worldFraction(tile.y, row, worldPixels);
        const double vBottom = worldFraction(tile.y, row + 1, worldPixels);
        const bool latitudeLine = crossesMultiple(latitudeAt(vBottom), latitudeAt(vTop), step);
        for (int column = 0; column < kTileSize; ++column) {
            const double h = heights[row * side + column];
            const double east = heights[row * side + column + 1];
            const double south = heights[(row + 1) * side + column];
            const bool land = h >= kSeaLevel;
            QRgb color;
            if (land) {
                color = blend(palette.lowland, palette.highland, (h - kSeaLevel) / 0.2);
                const double slope = ((h - east) + (h - south)) * slopeScale;
                color = shade(color, 1 + std::clamp(slope * palette.relief, -0.3, 0.3));
            } else {
                color = blend(palette.deepWater, palette.shallowWater, 1 - (kSeaLevel - h) / 0.08);
            }
            if (land != (east >= kSeaLevel) || land != (south >= kSeaLevel))
                color = blend(color, palette.coast, 0.7);

            const double uLeft = worldFraction(tile.x, column, worldPixels);
            const double uRight = worldFraction(tile.x, column + 1, worldPixels);
            if (latitudeLine || crossesMultiple(uLeft * 360 - 180, uRight * 360 - 180, step))
                color = blend(color, palette.grid, palette.gridStrength);
            line[column] = color;
        }
    }
    return image;
}

QString cacheKey(const TileRequest &tile)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(int(tile.style))
        .arg(tile.zoom)
        .arg(tile.x)
        .arg(tile.y);
}

DemoResponse serveTile(DemoState &state, const DemoRequest &request)
{
    const auto tile = parseTile(request);
    if (!tile)
        return DemoResponse::error(404);
    QCache<QString, QByteArray> &cache = state.feature<DemoTiles>().png;
    const QString key = cacheKey(*tile);
    QByteArray png;
    if (const QByteArray *cached = cache.object(key)) {
        png = *cached;
    } else {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        renderTile(*tile).save(&buffer, "PNG");
        cache.insert(key, new QByteArray(png));
    }
    return DemoResponse::image(png, "image/png", "public, max-age=86400");
}

QCoro::Task<DemoResponse> answerTile(DemoState *state, DemoRequest request)
{
    DemoTileKnobs &knobs = state->feature<DemoTileKnobs>();
    ++knobs.requests;
    knobs.lastReferer = request.header("Referer");
    const std::chrono::milliseconds stall = knobs.stall;
    const int failStatus = knobs.failStatus;
    const std::optional<QByteArray> body = knobs.body;
    const bool waited = co_await state->delays().wait(stall);
    if (!waited)
        co_return DemoResponse::error(503);
    if (failStatus != 0)
        co_return DemoResponse::error(failStatus);
    if (body)
        co_return DemoResponse::image(*body, "text/plain", "no-store");
    co_return serveTile(*state, request);
}

} // namespace

void registerTileRoutes(Router &router, DemoState &state)
{
    DemoState *platform = &state;
    router.addAsync(
        "GET", QStringLiteral("/tiles/<style>/<z>/<x>/<y>"),
        [platform](DemoRequest request) { return answerTile(platform, std::move(request)); });
    router.addAsync(
        "GET", QStringLiteral("/styles/v1/mapbox/<style>/tiles/512/<z>/<x>/<y>"),
        [platform](DemoRequest request) { return answerTile(platform, std::move(request)); });
}
