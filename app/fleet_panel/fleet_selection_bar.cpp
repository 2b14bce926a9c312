/*
 * Shows the state of a multi-selection as a summary line and a wrapping row of buttons, and turns
 * each press into a signal. It keeps no copy of the selection: the owner calls setState() after
 * each change, and that call sets the texts, visibility and enabled states. An optional widget
 * with further actions sits in a holder at the front of the wrapping row.
 */
#include "app/fleet_panel/fleet_selection_bar.h"

#include "app/widgets/cv_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

FleetSelectionBar::FleetSelectionBar(QWidget *parent)
    : QWidget(parent)
    , m_summary(new QLabel)
    , m_done(new QPushButton(u"Done"_s))
    , m_circle(new QPushButton(u"Select in circle"_s))
    , m_selectAll(new QPushButton(u"Select all"_s))
    , m_fit(new QPushButton(u"Fit selected"_s))
    , m_selectedOnly(new QPushButton(u"Show only selected"_s))
    , m_clear(new QPushButton(u"Clear selection"_s))
{
    setObjectName(u"map-selection-bar"_s);
    m_summary->setObjectName(u"map-selection-summary"_s);
    m_summary->setTextFormat(Qt::PlainText);
    m_done->setObjectName(u"map-selection-done"_s);
    m_circle->setObjectName(u"map-select-assets-circle"_s);
    m_selectAll->setObjectName(u"map-select-all-assets"_s);
    m_fit->setObjectName(u"map-fit-selected"_s);
    m_selectedOnly->setObjectName(u"map-show-only-selected"_s);
    m_clear->setObjectName(u"map-clear-selection"_s);
    // The map keeps its keyboard shortcuts: buttons never hold the focus.
    for (QPushButton *button : {m_done, m_circle, m_selectAll, m_fit, m_selectedOnly, m_clear})
        button->setFocusPolicy(Qt::NoFocus);
    m_circle->setFlat(true);
    m_clear->setFlat(true);
    m_selectedOnly->setCheckable(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    auto *line = new QHBoxLayout;
    // The summary takes the stretch, which keeps "Done" at the far end of the line.
    line->addWidget(m_summary, 1);
    line->addWidget(m_done);
    layout->addLayout(line);
    // The actions wrap onto as many lines as the sidebar needs: a button
    // squeezed to fit would cut its words.
    auto *actions = new CVWrapLayout(6, 4);
    actions->setObjectName(u"actions"_s);
    m_actionsHolder = new QWidget(this);
    auto *holder = new QHBoxLayout(m_actionsHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_actionsHolder->hide();
    actions->addWidget(m_actionsHolder);
    for (QPushButton *button : {m_circle, m_selectAll, m_fit, m_selectedOnly, m_clear})
        actions->addWidget(button);
    layout->addLayout(actions);

    connect(m_done, &QPushButton::clicked, this, &FleetSelectionBar::doneRequested);
    connect(m_circle, &QPushButton::clicked, this, &FleetSelectionBar::selectInCircleRequested);
    connect(m_selectAll, &QPushButton::clicked, this, &FleetSelectionBar::selectAllRequested);
    connect(m_fit, &QPushButton::clicked, this, &FleetSelectionBar::fitSelectedRequested);
    // `clicked` carries the new checked state and comes from presses alone, so the setChecked() in
    // setState() does not send the change back to the owner.
    connect(m_selectedOnly, &QPushButton::clicked, this, &FleetSelectionBar::selectedOnlyChanged);
    connect(m_clear, &QPushButton::clicked, this, &FleetSelectionBar::clearRequested);
}

bool FleetSelectionBar::wanted(const FleetMultiSelection &selection, bool statusMode)
{
    // A selection of two assets keeps the bar up after select mode ends; status mode hides it in
    // either case.
    return !statusMode && (selection.selectionMode() || !selection.isEmpty());
}

void FleetSelectionBar::setDoneOffered(bool offered)
{
    // Stored only: the button follows at the next setState().
    m_doneOffered = offered;
}

void FleetSelectionBar::setState(const FleetMultiSelection &selection,
                                 const std::optional<QSet<QString>> &visibleIds, bool circleEnabled)
{
    m_summary->setText(selection.summary(visibleIds));
    m_done->setVisible(m_doneOffered && selection.selectionMode());
    m_circle->setEnabled(circleEnabled);
    m_selectAll->setVisible(selection.selectionMode());
    // Enabled while at least one visible asset is still unselected. With no visible set yet, an
    // empty one or one wholly selected, there is nothing to add.
    m_selectAll->setEnabled(
        visibleIds && std::any_of(visibleIds->cbegin(), visibleIds->cend(), [&](const QString &id) {
            return !selection.contains(id);
        }));
    const bool any = !selection.isEmpty();
    for (QPushButton *button : {m_fit, m_selectedOnly, m_clear})
        button->setEnabled(any);
    // Shown from the start like the others: the first asset a circle or a
    // tick selects moves no button and no row of the list.
    m_actionsHolder->setEnabled(any);
    m_selectedOnly->setChecked(selection.selectedOnly());
}

void FleetSelectionBar::setSelectionActions(QWidget *actions)
{
    // The old widget is deleted before the new one is placed, so the caller hands in a different
    // widget each time, and deletes none itself. Null leaves the holder empty and hidden.
    delete m_actions;
    m_actions = actions;
    m_actionsHolder->setVisible(actions != nullptr);
    if (actions)
        m_actionsHolder->layout()->addWidget(actions);
}
