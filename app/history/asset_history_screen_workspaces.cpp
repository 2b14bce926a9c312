/*
 * Arranges the screen's body: the map over the graph, or the data list beside the map, with the
 * replay controls below. The map, records and replay widgets are single instances that move into
 * each workspace as it is built, so they can't sit in two at once. Divider positions live in
 * members and are handed to the next dock or split. The expand toggles change their flag first,
 * then call relayout and refreshPanel in that order.
 */
#include "app/history/asset_history_screen.h"

#include "app/history/asset_history_screen_p.h"
#include "app/history/dock/history_analysis_rail.h"
#include "app/history/dock/history_data_list_split.h"
#include "app/history/dock/history_graph_dock.h"
#include "app/history/history_mobile_split_controller.h"
#include "app/widgets/cv.h"

#include <QApplication>
#include <QBoxLayout>
#include <QScrollArea>

using namespace Qt::StringLiterals;
using namespace AssetHistoryScreenPrivate;

// Larger text raises both least heights, within limits: base 300 at scale 2 is held to 1.5, giving
// 450 px for the graph and 225 for the map; scale 0.8 counts as 1 and gives 300 and 150.
QWidget *AssetHistoryScreen::usageDock(double base, double scale)
{
    const double s = std::clamp(scale, 1.0, 1.5);
    // Clears any minimum the map kept from before, so that the dock's own least height decides.
    m_map->setMinimumHeight(0);
    auto *dock = new HistoryGraphDock(
        m_map, m_records,
        {.fraction = m_usageDockFraction, .minMapHeight = 150 * s, .minGraphHeight = base * s});
    // Remembers the divider, so a dock built later opens at the same place.
    connect(dock, &HistoryGraphDock::fractionChanged, this,
            [this](double fraction) { m_usageDockFraction = fraction; });
    return dock;
}

// A workspace's column, headed by the view selector when no rail shows the
// views.
QVBoxLayout *AssetHistoryScreen::workspaceColumn(QWidget *workspace, bool rail)
{
    // Constructing the layout on the workspace installs it, so the workspace must not have a
    // layout yet.
    auto *column = new QVBoxLayout(workspace);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!rail) {
        auto *selector = new QHBoxLayout;
        selector->setContentsMargins(12, 4, 12, 4);
        // The selector comes without a parent; adding this row to the column puts it under the
        // workspace.
        selector->addWidget(viewSelector(), 0, Qt::AlignLeft);
        column->addLayout(selector);
    }
    return column;
}

// The map over the graph in a dock that scrolls once it would get less than
// 600 px (more with larger text), the replay controls at its foot.
QWidget *AssetHistoryScreen::usageWorkspace(bool rail)
{
    auto *workspace = new QWidget(m_bodyHost);
    workspace->setObjectName(u"history-usage-workspace"_s);
    QVBoxLayout *column = workspaceColumn(workspace, rail);
    auto *scroll = new QScrollArea(workspace);
    scroll->setObjectName(u"history-map-workspace-scroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the content's width the same whether or not it scrolls.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget(scroll);
    // The content grows with the viewport but stops shrinking at this height, and from there on it
    // scrolls.
    content->setMinimumHeight(HistoryLayout::scaled(HistoryLayout::kUsageWorkspaceLeastHeight,
                                                    CV::textScale(font()), 1.5));
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    QWidget *dock = usageDock(300, CV::textScale(font()));
    dock->setParent(content);
    contentColumn->addWidget(dock, 1);
    // Here the replay controls scroll with the content; dataListWorkspace keeps them outside its
    // scroll area.
    m_replay->setParent(content);
    contentColumn->addWidget(m_replay);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    return workspace;
}

// The data list beside the map, or over the whole width while expanded.
QWidget *AssetHistoryScreen::dataListWorkspace(bool rail)
{
    auto *workspace = new QWidget(m_bodyHost);
    workspace->setObjectName(u"history-analysis-workspace"_s);
    QVBoxLayout *column = workspaceColumn(workspace, rail);
    QWidget *list = dataListRecords();
    list->setObjectName(u"history-desktop-inspector"_s);
    auto *split
        = new HistoryDataListSplit(list, m_map, m_dataListFraction, m_shape.dataListExpanded,
                                   CV::textScale(font()), workspace);
    connect(split, &HistoryDataListSplit::fractionChanged, this,
            [this](double fraction) { m_dataListFraction = fraction; });
    column->addWidget(split, 1);
    m_replay->setParent(workspace);
    column->addWidget(m_replay);
    return workspace;
}

// The record column of the data list, scrolling below its least height.
QWidget *AssetHistoryScreen::dataListRecords()
{
    // Starts under the body host; dataListWorkspace then hands it to the split.
    auto *scroll = new QScrollArea(m_bodyHost);
    scroll->setObjectName(u"history-data-list-workspace-scroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setMinimumHeight(
        HistoryLayout::scaled(HistoryLayout::kInspectorLeastHeight, CV::textScale(font())));
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    // Moves the one records widget out of wherever it was, so its former container can go without
    // taking it along.
    m_records->setParent(content);
    contentColumn->addWidget(m_records, 1);
    scroll->setWidget(content);
    return scroll;
}

// Replaces the rail with a new one for the current view. It does nothing when there is no place
// for a rail; a place that exists must already have a layout.
void AssetHistoryScreen::refreshRail()
{
    if (!m_railPlace)
        return;
    // Direct children suffice, as their own children go with them. The old rail is retired rather
    // than deleted, because its callback can lead back here while it is still running.
    for (QWidget *child : m_railPlace->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        retire(child);
    const QPointer<AssetHistoryScreen> self(this);
    m_railPlace->layout()->addWidget(new HistoryAnalysisRail(
        m_controller->view(),
        [self](HistoryPanelType view) {
            if (self)
                self->choosePanel(view);
        },
        m_railPlace));
}

void AssetHistoryScreen::toggleDataListExpanded()
{
    // Drops keyboard focus held inside this screen before its widgets are rearranged; focus
    // elsewhere is left alone.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    m_dataListExpanded = !m_dataListExpanded;
    if (m_body != HistoryLayout::Body::desktop)
        m_split->ensureVisible();
    relayout();
    refreshPanel();
}

// Pauses a running replay before the layout changes; setGraphExpanded called directly doesn't.
void AssetHistoryScreen::toggleGraphExpanded()
{
    if (HistoryReplayController *replay = m_controller->replay())
        replay->pause();
    setGraphExpanded(!m_graphExpanded);
}

void AssetHistoryScreen::setGraphExpanded(bool expanded)
{
    // Spares a rebuild when nothing changes.
    if (expanded == m_graphExpanded)
        return;
    m_graphExpanded = expanded;
    relayout();
    refreshPanel();
}
