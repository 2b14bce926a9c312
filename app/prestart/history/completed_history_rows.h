#pragma once

#include "app/prestart/history/prestart_history_records.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QHash>
#include <QWidget>

#include <functional>

// The completed pre-starts as one painted column of tiles: a tile is drawn
// only as it shows, its texts made then, so thousands of pre-starts open
// and scroll without a widget each. A press opens the entry.
class CompletedHistoryRows : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTileHeight = 78;
    static constexpr int kGap = 10;

    explicit CompletedHistoryRows(QWidget *parent = nullptr);

    void setEntries(QList<CompletedHistoryEntry> entries, QHash<qint64, CachedAsset> assets);
    const QList<CompletedHistoryEntry> &entries() const { return m_entries; }
    // The tile's rectangle; empty for a row that does not exist.
    QRect tileRect(int row) const;
    std::function<void(const CompletedHistoryEntry &entry)> onOpen;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int rowAt(const QPoint &point) const;
    void paintTile(QPainter &painter, const QRect &tile, const CompletedHistoryEntry &entry);

    QList<CompletedHistoryEntry> m_entries;
    QHash<qint64, CachedAsset> m_assets;
    int m_pressed = -1;
};
