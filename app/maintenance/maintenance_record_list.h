#pragma once

#include "app/maintenance/data/maintenance_menu_item.h"
#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_views.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The plain record list of a section: the record rows, then (in service)
// a "Coming up" heading and the upcoming services, then the footer with the
// loaded counts and "Load more". Rows are painted, so that thousands scroll
// smoothly; only what shows is drawn.
class MaintenanceRecordList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    struct Content
    {
        MaintenanceSection section = MaintenanceSection::orders;
        QList<MaintenanceRecord> records;
        // Service only.
        QList<MaintenanceValue> upcoming;
        std::optional<MaintenanceBootstrap> bootstrap;
        std::optional<QString> selectedId;
        // A first page is loading over the rows shown.
        bool loading = false;
        MaintenanceListFooter footer;
        // Records with an action in flight.
        QSet<QString> busy;
    };

    explicit MaintenanceRecordList(QWidget *parent = nullptr);

    // Each list (`key`) keeps where it was scrolled to.
    void setContent(Content content, const QString &key);
    const Content &content() const { return m_content; }

    std::function<void(const QString &id)> onOpen;
    std::function<void()> onLoadMore;
    // The menu of an upcoming row; empty hides its button.
    std::function<QList<MaintenanceMenuItem>(const MaintenanceValue &entry)> upcomingMenu;

    // The row of a record, in viewport coordinates; empty when absent.
    QRect recordRect(const QString &id) const;
    // Scrolls the record's row into view, at the top when `leading`.
    void revealRecord(const QString &id, bool leading);
    // The footer's "Load more" button, in viewport coordinates.
    QRect loadMoreRect() const;
    // The menu button of an upcoming row, in viewport coordinates.
    QRect upcomingMenuRect(int upcomingIndex) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    enum class Kind { record, heading, upcoming, footer };
    struct Row
    {
        Kind kind;
        int index;
        int top;
        int height;
        QString title;
        QString subtitle;
        QString topLine;
        QString status;
        QString metadata;
        QString due;
        int dueTone = 0;
    };

    void rebuildRows();
    void updateScrollBar();
    int rowAt(int y) const;
    void paintRecord(QPainter &painter, const Row &row, const QRect &rect) const;
    void paintUpcoming(QPainter &painter, const Row &row, const QRect &rect) const;
    void paintHeading(QPainter &painter, const QRect &rect) const;
    void openUpcomingMenu(int index, const QPoint &at);

    Content m_content;
    QString m_key;
    MaintenanceScrollPositions m_scrolls;
    std::vector<Row> m_rows;
    int m_totalHeight = 0;
    int m_hovered = -1;
};
