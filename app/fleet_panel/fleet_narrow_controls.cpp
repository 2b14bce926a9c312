/*
 * Builds a column of controls and decides which of them show for a given state. setState() stores
 * the state, asks the static parts() for the visible pieces and applies the answer, so the
 * visibility rules can be tried without a widget. The boxes start out empty, and other code fills
 * them through place(). Presses change nothing here: they leave as signals, and the display
 * follows at the next setState().
 */
#include "app/fleet_panel/fleet_narrow_controls.h"

#include "app/fleet_panel/map_fleet_scope_bar.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The widget has no parent yet: adding it to the constructor's layout hands it over. Its layout is
// a QVBoxLayout, which the casts in place() rely on.
QWidget *box()
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return widget;
}

} // namespace

FleetNarrowControls::FleetNarrowControls(QWidget *parent)
    : QWidget(parent)
    , m_scopeBar(new MapFleetScopeBar)
    , m_freshnessBox(box())
    , m_quickBox(box())
    , m_searchChip(new QWidget)
    , m_searchText(new QLabel)
    , m_searchFilterBox(box())
    , m_favouritesBox(box())
    , m_filtersBox(box())
    , m_selectionBox(box())
{
    setObjectName(u"map-fleet-narrow-controls"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 6);
    layout->setSpacing(6);
    layout->addWidget(m_scopeBar);
    layout->addWidget(m_freshnessBox);
    layout->addWidget(m_quickBox);

    // A search that is not open stays in view as a chip.
    m_searchChip->setObjectName(u"map-fleet-search-chip"_s);
    // Lets the plain widget paint the background that the theme callback below sets by style
    // sheet.
    m_searchChip->setAttribute(Qt::WA_StyledBackground);
    auto *chip = new QHBoxLayout(m_searchChip);
    chip->setContentsMargins(8, 2, 2, 2);
    chip->setSpacing(4);
    auto *open = new CVIconButton(u"search"_s, u"Open search"_s, QSize(28, 28), 16);
    open->setObjectName(u"map-fleet-search-chip-open"_s);
    // The search text comes from the user: plain text, one line.
    m_searchText->setTextFormat(Qt::PlainText);
    // Ignored keeps a long search from widening the panel: the label takes the width that is left,
    // and elideSearchText() cuts the text to it.
    m_searchText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_searchText->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter() picks up the mouse release, and the resize
    // that calls for a new cut.
    m_searchText->installEventFilter(this);
    auto *clear = new CVIconButton(u"close"_s, u"Clear search"_s, QSize(28, 28), 16);
    clear->setObjectName(u"map-fleet-search-chip-delete"_s);
    chip->addWidget(open);
    chip->addWidget(m_searchText, 1);
    chip->addWidget(clear);
    layout->addWidget(m_searchChip);
    layout->addWidget(m_searchFilterBox);
    layout->addWidget(m_favouritesBox);
    layout->addWidget(m_filtersBox);
    layout->addWidget(m_selectionBox);

    connect(m_scopeBar, &MapFleetScopeBar::allAssetsRequested, this,
            &FleetNarrowControls::allAssetsRequested);
    connect(m_scopeBar, &MapFleetScopeBar::favouritesRequested, this,
            &FleetNarrowControls::favouritesRequested);
    connect(open, &CVIconButton::clicked, this, &FleetNarrowControls::searchOpenRequested);
    connect(clear, &CVIconButton::clicked, this, &FleetNarrowControls::searchClearRequested);
    // Button colours and chip fill both come from the theme tokens, so they are set together here.
    // HexArgb keeps the alpha of the fill, which the plain colour name would drop.
    new CVThemeDependency(this, [this, open, clear] {
        const CVTokens tokens = CV::tokens(this);
        open->setColour(tokens.ink);
        clear->setColour(tokens.ink);
        QColor fill = tokens.accent;
        fill.setAlphaF(0.12);
        m_searchChip->setStyleSheet(
            u"#map-fleet-search-chip { background: %1; border-radius: 14px; }"_s.arg(
                fill.name(QColor::HexArgb)));
    });
    // Applies the default state, so the parts have a defined visibility before the first caller's
    // state: scope bar, freshness and quick chips on, search chip off.
    setState({});
}

FleetNarrowControlsParts FleetNarrowControls::parts(const FleetNarrowControlsState &state)
{
    FleetNarrowControlsParts parts;
    // Select mode on a tall screen hides the scope bar but leaves freshness and quick chips. An
    // open search hides all four parts, and a search text of blanks counts as no search.
    parts.scopeBar = !state.statisticsMode && !state.selectionMode && !state.searchExpanded;
    parts.freshness = state.tall && !state.searchExpanded;
    parts.quickChips = state.tall && !state.searchExpanded;
    parts.searchChip = !state.searchExpanded && !state.searchText.trimmed().isEmpty();
    return parts;
}

void FleetNarrowControls::setState(const FleetNarrowControlsState &state)
{
    // Stored first, because elideSearchText() below reads the text from m_state.
    m_state = state;
    const FleetNarrowControlsParts shown = parts(state);
    m_scopeBar->setVisible(shown.scopeBar);
    m_scopeBar->setState(state.allAssetsSelected, state.favouritesOnly, state.scopeEnabled);
    m_freshnessBox->setVisible(shown.freshness);
    m_quickBox->setVisible(shown.quickChips);
    m_searchChip->setVisible(shown.searchChip);
    elideSearchText();
}

void FleetNarrowControls::elideSearchText()
{
    // Starts from the full text each time, not from the label's cut one, so a wider label gets its
    // letters back. The tooltip keeps the whole text.
    const QString text = u"Search: "_s + m_state.searchText.trimmed();
    m_searchText->setToolTip(text);
    const int width = m_searchText->width();
    // A label without a width yet gets the whole text, and its resize event cuts it later.
    m_searchText->setText(
        width > 0 ? m_searchText->fontMetrics().elidedText(text, Qt::ElideRight, width) : text);
}

bool FleetNarrowControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchText) {
        // Setting the text here does not change the label's width again, as its horizontal policy
        // ignores the size hint.
        if (event->type() == QEvent::Resize)
            elideSearchText();
        if (event->type() == QEvent::MouseButtonRelease)
            Q_EMIT searchOpenRequested();
    }
    return QWidget::eventFilter(watched, event);
}

QBoxLayout *FleetNarrowControls::place(Place place) const
{
    // Each cast holds because box() made the widget and gave it a QVBoxLayout. A new Place needs a
    // box of its own and a case here, or the caller gets null.
    switch (place) {
    case Place::freshness:
        return static_cast<QBoxLayout *>(m_freshnessBox->layout());
    case Place::quickChips:
        return static_cast<QBoxLayout *>(m_quickBox->layout());
    case Place::searchFilter:
        return static_cast<QBoxLayout *>(m_searchFilterBox->layout());
    case Place::favourites:
        return static_cast<QBoxLayout *>(m_favouritesBox->layout());
    case Place::filters:
        return static_cast<QBoxLayout *>(m_filtersBox->layout());
    case Place::selection:
        return static_cast<QBoxLayout *>(m_selectionBox->layout());
    }
    return nullptr;
}
