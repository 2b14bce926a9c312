#include "app/history/map/history_mapbox_tiles.h"

#include "tests/support/async.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A 512 px tile painted in four colours, one per quarter, that counts the
// addresses asked for.
class QuarteredTiles : public TileProvider
{
public:
    QCoro::Task<QImage> tileImage(QUrl url) override
    {
        asked.append(url);
        QImage image(512, 512, QImage::Format_ARGB32);
        // Red stays only in the north-west quarter, which the loop below leaves alone.
        image.fill(Qt::red);
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 512; ++x) {
                if (x >= 256 && y < 256)
                    image.setPixelColor(x, y, Qt::green);
                else if (x < 256 && y >= 256)
                    image.setPixelColor(x, y, Qt::blue);
                else if (x >= 256 && y >= 256)
                    image.setPixelColor(x, y, Qt::yellow);
            }
        }
        co_return image;
    }

    QList<QUrl> asked;
};

const QString kTile
    = QStringLiteral("https://api.mapbox.example/styles/v1/mapbox/streets-v12/tiles/512/"
                     "%1?access_token=pk.x");

QUrl tile(const char *zxy)
{
    return QUrl(kTile.arg(QString::fromLatin1(zxy)));
}

TEST(HistoryMapboxTiles, aTileIsTheQuarterOfItsParentOneZoomUp)
{
    auto inner = std::make_unique<QuarteredTiles>();
    // The plain pointer has to be taken before the move, which leaves inner null; the provider
    // owns the object from then on.
    QuarteredTiles *tiles = inner.get();
    HistoryMapboxTileProvider provider(std::move(inner));

    // Halving 7 and 4 gives the parent 4/3/2, and the remainders 1 and 0 pick the east column and
    // north row, so green.
    const QImage eastNorth = awaitTask(provider.tileImage(tile("5/7/4")));
    EXPECT_EQ(tiles->asked, QList<QUrl> {tile("4/3/2")});
    EXPECT_EQ(eastNorth.size(), QSize(256, 256));
    EXPECT_EQ(eastNorth.pixelColor(128, 128), QColor(Qt::green));

    // Its sibling comes from the kept parent.
    const QImage westSouth = awaitTask(provider.tileImage(tile("5/6/5")));
    EXPECT_EQ(tiles->asked.size(), 1);
    EXPECT_EQ(westSouth.pixelColor(10, 10), QColor(Qt::blue));
}

TEST(HistoryMapboxTiles, addressesWithoutATileOfZoomOneOrMoreLoadAsTheyAre)
{
    EXPECT_FALSE(HistoryMapboxTileProvider::parentOf(tile("0/0/0")).has_value());
    EXPECT_FALSE(
        HistoryMapboxTileProvider::parentOf(QUrl(QStringLiteral("https://tiles.example/a/b")))
            .has_value());
    const auto parent = HistoryMapboxTileProvider::parentOf(tile("1/1/0"));
    ASSERT_TRUE(parent.has_value());
    EXPECT_EQ(parent->url, tile("0/0/0"));
    // The point holds column then row: 1/1/0 is the right, upper quarter of 0/0/0.
    EXPECT_EQ(parent->quarter, QPoint(1, 0));
}

} // namespace
