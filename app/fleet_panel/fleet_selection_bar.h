#pragma once

#include "app/fleet_panel/fleet_multi_selection.h"

#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// The multi-selection bar of the fleet controls: how many assets are
// selected (and how many of them the filters hide), "Done" in select mode,
// and the selection's actions. The screen owns the selection and hands in
// its state; the bar reports each press.
class FleetSelectionBar : public QWidget
{
    Q_OBJECT

public:
    explicit FleetSelectionBar(QWidget *parent = nullptr);

    // `visibleIds`: the fleet after every filter, none before the list is
    // first built. `circleEnabled`: no client change in progress and the
    // fleet is not loading. The selection's buttons stay in place, disabled
    // while they cannot act.
    void setState(const FleetMultiSelection &selection,
                  const std::optional<QSet<QString>> &visibleIds, bool circleEnabled);
    // Whether select mode's "Done" is here (the narrow controls); the wide
    // header's own "Select" button turns into "Done" instead.
    void setDoneOffered(bool offered);
    // The selection's category and site actions, placed before the others
    // when native asset control is available; the bar owns it.
    void setSelectionActions(QWidget *actions);
    // Whether the bar is shown at all: select mode or a non-empty selection.
    static bool wanted(const FleetMultiSelection &selection, bool statusMode);

Q_SIGNALS:
    void doneRequested();
    void selectInCircleRequested();
    // Select mode's "Select all": every visible asset joins the selection.
    void selectAllRequested();
    void fitSelectedRequested();
    void selectedOnlyChanged(bool on);
    void clearRequested();

private:
    QLabel *m_summary;
    QPushButton *m_done;
    bool m_doneOffered = true;
    QWidget *m_actions = nullptr;
    // Where the selection's actions go, first of the wrapping row.
    QWidget *m_actionsHolder = nullptr;
    QPushButton *m_circle;
    QPushButton *m_selectAll;
    QPushButton *m_fit;
    QPushButton *m_selectedOnly;
    QPushButton *m_clear;
};
