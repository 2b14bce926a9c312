#pragma once

#include "app/maintenance/data/maintenance_menu_item.h"
#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/service/maintenance_service_columns.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

// The service notifications of the loaded page, then (after a "Coming up"
// heading when both show) the services rules will raise next, then the
// footer: fixed-width columns fitted to the width, sortable headings, a
// menu per row. It holds no data of its own; the workspace hands it the
// list, sort and busy marks, and every action goes back through the
// callbacks. Rows are painted, so that thousands scroll smoothly.
class MaintenanceServiceTable : public QAbstractScrollArea
{
    Q_OBJECT

public:
    struct Content
    {
        QList<MaintenanceRecord> notifications;
        QList<MaintenanceValue> upcoming;
        std::optional<MaintenanceBootstrap> bootstrap;
        std::optional<QString> selectedId;
        // A sort key, "-" and a key, or none for newest first.
        std::optional<QString> sort;
        // Headings sort only when the server filters services.
        bool sortable = false;
        bool dueSortable = false;
        QSet<QString> busy;
        // A first page is loading over the rows shown.
        bool loading = false;
        MaintenanceListFooter footer;
    };

    explicit MaintenanceServiceTable(QWidget *parent = nullptr);

    // Each list (`key`) keeps where it was scrolled to.
    void setContent(Content content, const QString &key);
    const Content &content() const { return m_content; }

    std::function<void(const MaintenanceRecord &record)> onSelect;
    std::function<void(std::optional<QString> sort)> onSort;
    std::function<void(const QString &ruleId)> onOpenRule;
    std::function<void(const QString &orderId)> onOpenOrder;
    std::function<void(const MaintenanceRecord &record)> onAssign;
    std::function<void()> onLoadMore;
    std::function<QList<MaintenanceMenuItem>(const MaintenanceRecord &record)> notificationMenu;
    std::function<QList<MaintenanceMenuItem>(const MaintenanceValue &entry)> upcomingMenu;

    // The columns shown at the current width.
    const QList<ServiceColumnWidth> &columns() const { return m_columns; }
    // In viewport coordinates; empty when absent.
    QRect recordRect(const QString &id) const;
    QRect headingRect(ServiceColumn column) const;
    QRect loadMoreRect() const;
    // The rows' height, the footer's included.
    int contentHeight() const { return m_rowsHeight; }
    void revealRecord(const QString &id, bool leading);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Kind { record, heading, upcoming, footer };
    struct Row
    {
        Kind kind;
        int index;
        int top;
        int height;
    };
    // A clickable or hinted place of a painted row, in content coordinates.
    struct Spot
    {
        QRectF rect;
        QString tooltip;
        std::function<void()> action;
    };

    void relayout();
    int rowHeight() const;
    int headerHeight() const { return 40; }
    int contentWidth() const;
    int rowAt(int viewportY) const;
    double columnLeft(ServiceColumn column) const;
    bool shows(ServiceColumn column) const;
    void paintHeader(QPainter &painter, std::vector<Spot> &spots);
    void paintRecord(QPainter &painter, const Row &row, std::vector<Spot> &spots);
    void paintUpcoming(QPainter &painter, const Row &row, std::vector<Spot> &spots);
    void paintHeading(QPainter &painter, const Row &row);
    void paintFooter(QPainter &painter, const Row &row);
    void paintCell(QPainter &painter, ServiceColumn column, const QRectF &cell,
                   const MaintenanceRecord &record, std::vector<Spot> &spots);
    void paintUpcomingCell(QPainter &painter, ServiceColumn column, const QRectF &cell,
                           const MaintenanceValue &entry, std::vector<Spot> &spots);
    void paintMenu(QPainter &painter, const QRectF &cell, bool busy,
                   std::function<QList<MaintenanceMenuItem>()> items, const QString &tooltip,
                   std::vector<Spot> &spots);
    const Spot *spotAt(QPoint viewportPos) const;

    Content m_content;
    QString m_key;
    MaintenanceScrollPositions m_scrolls;
    QList<ServiceColumnWidth> m_columns;
    std::vector<Row> m_rows;
    int m_rowsHeight = 0;
    // What the last paint laid out, in viewport coordinates.
    std::vector<Spot> m_spots;
    QTimer m_spin;
    int m_spinAngle = 0;
};
