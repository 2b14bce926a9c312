#pragma once

#include "app/navigation/menu/drawer_palette.h"
#include "app/navigation/menu/mobile_workspace_drawer_state.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>

class QListView;

// The rows of the menu that show, as the list sees them. Each row's height
// at the list's width is measured once and kept until the rows change.
class DrawerRowsModel : public QAbstractListModel
{
public:
    DrawerRowsModel(const MobileWorkspaceDrawerState &state, QObject *parent);

    // After the shown rows or their content changed.
    void reset();
    // After the rows were made afresh: heights are measured again.
    void resetHeights();

    const MobileWorkspaceDrawerRow &rowAt(int listRow) const;
    int rowHeight(int listRow, int width) const;
    // The height of every shown row together.
    int contentHeight(int width) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    DrawerPalette palette;
    // Chevrons half way through their turn, by group or app id: how far
    // (0 to 1) towards the state they now show.
    QHash<QString, qreal> turning;

private:
    QString accessibleDescription(const MobileWorkspaceDrawerRow &row) const;

    const MobileWorkspaceDrawerState &m_state;
    mutable QHash<const MobileWorkspaceDrawerRow *, int> m_heights;
    mutable int m_heightsWidth = -1;
};

// Paints the rows: group headers, link rows, app rows with their expand
// button, section headings and sub-pages.
class DrawerRowDelegate : public QStyledItemDelegate
{
public:
    DrawerRowDelegate(DrawerRowsModel *model, const MobileWorkspaceDrawerState &state,
                      QListView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The expand button at the end of an app row.
    static QRect expandButton(const QRect &rowRect);
    // Measured the way paint() lays the row out.
    static int heightOf(const MobileWorkspaceDrawerRow &row, int width);

private:
    void paintHeader(QPainter &painter, const QRect &rect, const MobileWorkspaceDrawerRow &row,
                     bool hovered) const;
    void paintLink(QPainter &painter, const QRect &rect, const MobileWorkspaceDrawerRow &row,
                   bool hovered) const;
    void paintApp(QPainter &painter, const QRect &rect, const MobileWorkspaceDrawerRow &row,
                  bool hovered) const;
    void paintSection(QPainter &painter, const QRect &rect,
                      const MobileWorkspaceDrawerRow &row) const;
    void paintSubpage(QPainter &painter, const QRect &rect, const MobileWorkspaceDrawerRow &row,
                      bool hovered) const;

    // A chevron turned `quarterTurns` quarters when open, caught mid-turn.
    void paintChevron(QPainter &painter, const QRectF &rect, const QString &id, bool expanded,
                      int quarterTurns, const QColor &colour) const;

    DrawerRowsModel *m_model;
    const MobileWorkspaceDrawerState &m_state;
    QListView *m_view;
};
