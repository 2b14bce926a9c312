#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>

#include <functional>

class QTableView;
class QTimer;
class QToolButton;

// The copy affordances of a fleet table's cells: a copy button at the right
// of the cell under the pointer (or, without one, the cell with the
// keyboard focus), and the cell menu opened by a long press at the press
// position or by the context-menu key or Shift+F10 at the focused cell's
// centre. The cells' tooltips stay for assistive technology only: they do
// not pop up on hover.
class FleetCopyCell : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        // "Reference" for a column's cells.
        std::function<QString(const QModelIndex &)> label;
        std::function<void(const QModelIndex &)> copy;
        std::function<void(const QModelIndex &, const QPoint &globalPosition)> openMenu;
    };

    static constexpr int kButtonWidth = 28;
    static constexpr int kButtonHeight = 32;
    static constexpr int kLongPressMs = 500;

    FleetCopyCell(QTableView *view, Actions actions);

    QToolButton *button() const { return m_button; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovered(const QModelIndex &index);
    void update();
    bool viewportEvent(QEvent *event);
    bool viewEvent(QEvent *event);
    void openAtFocusedCell();

    QPointer<QTableView> m_view;
    Actions m_actions;
    QToolButton *m_button;
    QTimer *m_longPress;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_buttonCell;
    QPersistentModelIndex m_pressed;
    QPoint m_pressPosition;
    // A long press opened the menu: the release that ends it opens nothing.
    bool m_longPressed = false;
};
