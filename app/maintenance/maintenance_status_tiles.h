#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantAnimation>

#include <functional>
#include <optional>

// The status tiles of the rules and service sections: one per quick
// filter, then "All", each with the server's count, coloured by status; the
// current filter's tile is highlighted and cannot be clicked. Counts move
// from the shown value to a new one over 500 ms. When the tiles would be
// under 104 wide they scroll sideways, 150 wide each.
class MaintenanceStatusTiles : public QAbstractScrollArea
{
    Q_OBJECT

public:
    struct Tile
    {
        QString key;
        QString label;
        std::optional<qint64> count;
        bool selected = false;
    };

    explicit MaintenanceStatusTiles(QWidget *parent = nullptr);

    // `rules` picks the hints of the rules section; `scrollKey` remembers
    // the sideways offset per section.
    void setTiles(QList<Tile> tiles, bool rules, const QString &scrollKey);
    const QList<Tile> &tiles() const { return m_tiles; }
    std::function<void(const QString &key)> onSelect;

    // The palette of a quick-filter key: icon, colour (none: the accent or
    // the brand, as the key says) and hint.
    struct Look
    {
        QString icon;
        std::optional<QColor> colour;
        QString hint;
    };
    static Look lookOf(const QString &key, bool rules);

    QRect tileRect(int index) const;
    // The count text a tile shows now.
    QString shownCount(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QColor colourOf(const Tile &tile) const;
    int tileAt(const QPoint &point) const;
    void relayout();

    QList<Tile> m_tiles;
    bool m_rules = false;
    QString m_scrollKey;
    QHash<QString, int> m_offsets;
    // Counts as shown, and where an animation runs from and to.
    QHash<QString, double> m_shown;
    QHash<QString, double> m_from;
    QHash<QString, double> m_to;
    QVariantAnimation m_counting;
    double m_tileWidth = 0;
    bool m_icons = false;
    bool m_scrolls = false;
    int m_hovered = -1;
    int m_pressed = -1;
};
