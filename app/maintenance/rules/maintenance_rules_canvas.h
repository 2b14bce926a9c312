#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_list.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QStringList>

#include <QFont>
#include <QHash>
#include <QPair>
#include <QPixmap>
#include <array>

// The painted rows of the rules table: a tick box, the columns that fit
// and the actions area per rule, under a header that sorts. No widget per
// cell: rows are laid out once per content or width and painted as they
// show.
class MaintenanceRulesCanvas : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Where a point of a row or the header lands.
    enum class Part {
        none,
        row,
        check,
        active,
        complete,
        notifications,
        menu,
        outstanding,
        checkAll,
        sort,
        more
    };
    struct Hit
    {
        Part part = Part::none;
        int row = -1;
        std::optional<QString> sortKey;
    };

    explicit MaintenanceRulesCanvas(MaintenanceRulesTableActions actions,
                                    QWidget *parent = nullptr);

    void setContent(MaintenanceRulesTableContent content);
    const MaintenanceRulesTableContent &content() const { return m_content; }
    const QList<QPair<MaintenanceRuleColumn, int>> &columns() const { return m_columns; }
    // In viewport coordinates.
    QRect rowRect(int row) const;
    QRect partRect(int row, Part part) const;
    QRect headerRect(const QString &sortKey) const;
    QRect checkAllRect() const;
    // The footer under the last row, and its "Load more" (empty when none).
    QRect footerRect() const;
    QRect loadMoreRect() const;
    Hit hitAt(QPoint viewportPoint) const;
    QString toolTipAt(QPoint viewportPoint) const;
    void revealRule(const QString &id);
    // Lays the rows out for the viewport's width again.
    void relayout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int headerHeight() const { return 40; }
    int tableWidth() const;
    int columnLeft(MaintenanceRuleColumn column) const;
    void paintHeader(QPainter &painter);
    void paintRow(QPainter &painter, int row, const QRect &rect);
    // A row as painted, kept while it shows: scrolling mostly moves rows
    // already drawn, and drawing one lays out some twenty texts.
    const QPixmap &rowImage(int row, const QRect &rect);
    void dropRowImagesIfStale();
    void dropRowImages();
    QHash<int, QPixmap>::iterator dropRowImage(QHash<int, QPixmap>::iterator kept);
    // What a row shows, worked out once per content.
    struct RowView
    {
        QPair<QString, QString> asset;
        // Per basis: its kind, summary and lead text.
        QList<std::array<QString, 3>> bases;
        QStringList guides;
        bool repeats = true;
        MaintenanceRuleDueView due;
        MaintenanceRuleServiceView service;
    };
    void paintCell(QPainter &painter, const MaintenanceRecord &rule, const RowView &view,
                   MaintenanceRuleColumn column, const QRect &cell);
    void paintActions(QPainter &painter, int row, const QRect &rect);
    void updateScrollBars();
    void activate(const Hit &hit);

    MaintenanceRulesTableActions m_actions;
    MaintenanceRulesTableContent m_content;
    MaintenanceScrollPositions m_scrolls;
    QList<QPair<MaintenanceRuleColumn, int>> m_columns;
    // The top of each row and the end of the last, in content coordinates.
    QList<int> m_tops;
    QList<bool> m_hasMenu;
    QList<RowView> m_views;
    // The header's tick box, worked out once per content: both go over
    // every rule.
    bool m_anyCheckable = false;
    MaintenanceCheckAll m_checkAll = MaintenanceCheckAll::none;
    double m_textScale = 1;
    // The theme's colours, read once per frame.
    struct Colours
    {
        QColor ink, muted, border, field, card, accent, brand;
        bool operator==(const Colours &) const = default;
    };
    Colours m_colours;
    QHash<int, QPixmap> m_rowImages;
    // Images of rows gone from view, drawn over again rather than made
    // anew: a fresh one this large costs a page fault per page.
    QList<QPixmap> m_spareRowImages;
    // What the kept rows were drawn with.
    Colours m_rowImageColours;
    QFont m_rowImageFont;
    qreal m_rowImageRatio = 0;
};
