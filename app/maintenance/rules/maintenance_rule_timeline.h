#pragma once

#include "app/maintenance/data/maintenance_records.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QVBoxLayout;

// A rule's service timeline: per meter basis a track of the readings at
// which services were or will be due.

// The slot of one point: the width divided among the points, 128 to 220.
double maintenanceTimelineSlotWidth(double available, qsizetype points);
// Where the track scrolls to centre the first point due next; none
// without one.
std::optional<int> maintenanceTimelineDueOffset(const QList<MaintenanceRuleTimelinePoint> &points,
                                                double slot, int viewport, int maximum);
// "Due next · 250 h interval".
QString maintenanceTimelinePointTip(const MaintenanceRuleTimelinePoint &point,
                                    const QString &basis);
// "Last service notification was at <b>1,250 h</b> as part of the ..."; empty
// without a reading of the last notice.
QString maintenanceTimelineLastService(const MaintenanceValue &lastServices, const QString &basis);

// The dot of a point by status, centred on `centre`, `scale` of its size.
void paintMaintenanceTimelineMarker(QPainter &painter, QPointF centre, const QString &status,
                                    const QColor &accent, const QColor &card, double scale = 1);

// The markers explained.
class MaintenanceTimelineLegend : public QWidget
{
    Q_OBJECT

public:
    explicit MaintenanceTimelineLegend(bool overdue, QWidget *parent = nullptr);
    QStringList labels() const;
};

// One basis as a row of points on a rail, scrolling to the point due next
// when it does not fit.
class MaintenanceTimelineTrack : public QAbstractScrollArea
{
    Q_OBJECT

public:
    MaintenanceTimelineTrack(QString basis, QList<MaintenanceRuleTimelinePoint> points,
                             QString keyPrefix, QWidget *parent = nullptr);

    void setPoints(QList<MaintenanceRuleTimelinePoint> points);
    const QList<MaintenanceRuleTimelinePoint> &points() const { return m_points; }
    double slotWidth() const { return m_slot; }
    bool overflows() const;
    // In viewport coordinates.
    QRect markerRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void relayout();
    void showDue();
    int hintHeight() const;
    int guideLines() const;

    QString m_basis;
    QList<MaintenanceRuleTimelinePoint> m_points;
    QString m_keyPrefix;
    double m_slot = 128;
    int m_dragFrom = 0;
    int m_dragValue = 0;
};

// The rule's timelines as loaded, in a card titled "Service timeline";
// nothing while none has points.
class MaintenanceServiceTimeline : public QWidget
{
    Q_OBJECT

public:
    MaintenanceServiceTimeline(std::function<QCoro::Task<MaintenanceRuleTimelines>()> load,
                               MaintenanceValue lastServices, QWidget *parent = nullptr);

    QCoro::Task<void> load();
    bool failed() const { return m_failed; }
    QList<MaintenanceTimelineTrack *> tracks() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    std::function<QCoro::Task<MaintenanceRuleTimelines>()> m_load;
    MaintenanceValue m_lastServices;
    std::optional<MaintenanceRuleTimelines> m_timelines;
    bool m_failed = false;
    int m_generation = 0;
    QVBoxLayout *m_body = nullptr;
};
