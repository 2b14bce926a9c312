#pragma once

#include "app/asset_inspector/activity/asset_activity_timeline.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The timeline of the activity page: day headers and one card per row, with
// address lines under the cards when addresses are on. Painted in one pass
// (only the exposed part), so that a month of rows opens at once; it is as
// tall as its content and leaves scrolling to its host. Long texts are cut
// with an ellipsis and shown whole in a tooltip.
class AssetActivityTimelineView : public QWidget
{
    Q_OBJECT

public:
    // The answers of one row's places, or none while they are looked up.
    using Resolved = std::function<const QList<ResolvedAssetActivityLocation> *(const QString &)>;

    explicit AssetActivityTimelineView(QWidget *parent = nullptr);

    // `timeline` must outlive the next setContent(); `resolved` is asked
    // only while addresses are shown.
    void setContent(const AssetActivityTimeline *timeline, bool showAddresses, Resolved resolved,
                    bool hasAddressError);
    // Address answers arrived: the lines change, the layout does not.
    void refreshAddresses();

    // The stable identifiers of what is drawn, top to bottom:
    // "asset-activity-day-<row id>", "asset-activity-item-<row id>",
    // "asset-activity-address-<row id>-<place>".
    QStringList identifiers() const;
    // Where the element of that identifier is drawn; empty when it is not.
    QRect rectOf(const QString &identifier) const;
    // The texts drawn for that identifier, in order.
    QStringList textsOf(const QString &identifier) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // A card that opens something was pressed: its position in the feed.
    void rowPressed(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Entry
    {
        enum class Type { day, card } type = Type::card;
        int row = 0;
        int top = 0;
        int height = 0;
    };

    void relayout();
    int cardHeight(const AssetActivityItem &item) const;
    const Entry *entryAt(const QPoint &point) const;
    void paintDay(QPainter &painter, const Entry &entry) const;
    void paintCard(QPainter &painter, const Entry &entry) const;
    QList<AssetActivityTimeline::AddressLine> linesOf(const AssetActivityItem &item) const;

    const AssetActivityTimeline *m_timeline = nullptr;
    bool m_showAddresses = false;
    Resolved m_resolved;
    bool m_hasAddressError = false;
    bool m_dark = false;
    QList<Entry> m_entries;
    int m_height = 0;
    int m_line = 0;
    int m_smallLine = 0;
};
