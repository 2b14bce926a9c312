#pragma once

#include <QHeaderView>
#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

// A fleet table column dragged by its header's handle. The payload stays a
// C++ value inside this process, tagged with the token of the table it
// started in: a drop on another table, or plain mime data from elsewhere,
// is never taken.
class MapFleetColumnDrag : public QMimeData
{
    Q_OBJECT

public:
    MapFleetColumnDrag(quint64 token, QString column)
        : m_token(token)
        , m_column(std::move(column))
    { }

    quint64 token() const { return m_token; }
    const QString &column() const { return m_column; }

private:
    quint64 m_token;
    QString m_column;
};

// Whether the header cell of `target` takes `drag` in the table of `token`:
// the target is movable, the drag started in this table and moves another
// column.
bool acceptsMapFleetColumnDrag(const MapFleetColumnDrag &drag, quint64 token,
                               const QString &target);

// Whether a drop at `x` within a cell `width` wide puts the dragged column
// after the target (beyond half its width) rather than before it.
bool mapFleetColumnDropsAfter(double x, double width);

// What follows the pointer while a column is dragged: a raised card
// (shadow of elevation 6, corner radius 8, 12 of inner space) with the
// column's label.
QPixmap mapFleetColumnDragCard(const QString &label, const QFont &font, const QPalette &palette,
                               qreal devicePixelRatio);
// The card's margin around its body, taken by the shadow.
inline constexpr int kMapFleetDragCardShadow = 6;

// The fleet table's header row: movable columns carry a drag handle at
// their left that drags the column onto another header cell; a cell that
// would take the drag under the pointer is tinted. Clicks elsewhere sort
// and the edges resize, as in any header.
class MapFleetHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    static constexpr int kHandleWidth = 18;
    static constexpr int kOptionsWidth = 24;
    static constexpr int kResizeWidth = 8;

    MapFleetHeaderView(quint64 token, QWidget *parent = nullptr);

    // The column id of a logical section, and its label; empty: none.
    void setColumnLookup(std::function<QString(int section)> column,
                         std::function<QString(const QString &column)> label);
    quint64 token() const { return m_token; }
    // Where the handle of `section` is, in viewport coordinates; empty for
    // the identity columns, which do not move.
    QRect handleRect(int section) const;
    // The column options button at the right of `section`, before the
    // resize edge; empty for a hidden section.
    QRect optionsRect(int section) const;
    // The column a drop would land on now, while a drag hovers.
    std::optional<QString> dropTarget() const { return m_dropTarget; }

Q_SIGNALS:
    void columnDropped(const QString &moving, const QString &target, bool after);
    // The column options button of `column` was pressed; the menu goes at
    // `globalPosition`.
    void columnOptionsRequested(const QString &column, const QPoint &globalPosition);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString columnAt(int section) const;
    int handleAt(const QPoint &position) const;
    int optionsAt(const QPoint &position) const;
    // The tooltip of what lies at `position` in the header, if its own.
    std::optional<QString> tooltipAt(const QPoint &position, QRect &area) const;
    // The section under a drag at `position` that takes it; -1 if none.
    int acceptingSection(const QDropEvent *event) const;
    void setDropTarget(std::optional<QString> target);
    void startDrag(int section, const QPoint &grabbed);

    quint64 m_token;
    std::function<QString(int)> m_column;
    std::function<QString(const QString &)> m_label;
    std::optional<QString> m_dropTarget;
    int m_pressedHandle = -1;
    // A press on an options button: its release is no click on the title.
    bool m_pressedOptions = false;
    QPoint m_pressPosition;
};
