#pragma once

#include "app/live_map/toolbar/map_options.h"
#include "app/map_engines/native_map_metrics.h"

#include <QFrame>
#include <QPointer>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

// The map options menu: a dark rounded panel that drops from the toolbar's
// options button, its entries scrolling inside it. A press outside closes
// it and goes no further; every entry closes it when chosen.
class MapOptionsMenu : public QFrame
{
    Q_OBJECT
public:
    explicit MapOptionsMenu(QWidget *parent = nullptr);

    void setEntries(const QList<MapOptionEntry> &entries, NativeMapDensity density);
    // Below `anchor`, min(280, screen width - 32) wide and at most
    // max(160, screen height - max(headerBottom, 80) - 32) tall, kept on
    // `screen` (the map screen).
    void open(QWidget *anchor, const QWidget *screen, int headerBottom);

    // The entry's row; null when the menu has no such entry.
    QAbstractButton *entry(const QString &key) const;
    const QList<MapOptionEntry> &entries() const { return m_entries; }

Q_SIGNALS:
    void chosen(const MapOptionEntry &entry);
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QList<MapOptionEntry> m_entries;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_list;
};
