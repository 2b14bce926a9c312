/*
 * Shows the filters in force as a column of removable chips, with rows for clearing them and for
 * the state of the watchlist. setState() stores a state that differs from the last and rebuilds
 * the whole column; a theme change rebuilds it from the stored state. The chips change no filter
 * themselves: a click emits a signal, and a chip goes when a later setState() brings a state
 * without it. wanted() tells from the state alone whether the widget is visible.
 */
#include "app/fleet_panel/fleet_filter_chips.h"

#include "app/fleet_panel/fleet_status_dot.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton *compactButton(const QString &text, const QString &key)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    button->setFlat(true);
    // The map keeps its keyboard shortcuts: buttons never hold the focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *plainLabel(const QString &text)
{
    // Labels and names come from the platform: plain text only.
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The stretch takes the spare width, so the widget stays at the left instead of filling the row.
// The widget gets its parent when the row is added to the panel's layout.
QHBoxLayout *leftAligned(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

FleetFilterChips::FleetFilterChips(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"map-fleet-filters"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    // The chips take their colours from the theme when they are made.
    new CVThemeDependency(this, [this] {
        // Before the first setState() there is nothing to recolour.
        if (m_built)
            rebuild();
    });
}

// With `statusOnly` just the asset filters count, because rebuild() then leaves out the bar and
// the tree, category and cluster rows. A row added there needs its condition here as well, or it
// may stay hidden.
bool FleetFilterChips::wanted(const FleetFilterChipsState &state)
{
    const MapFleetFilterState &filters = state.filters;
    if (state.statusOnly)
        return filters.hasAssetFilters();
    return state.activeFiltersText.has_value() || filters.watchlistRules > 0 || filters.cluster
        || filters.categoryLabel.has_value() || filters.treeNode || filters.hasAssetFilters();
}

void FleetFilterChips::setState(const FleetFilterChipsState &state)
{
    // The fleet refreshes every second: the chips are made again only when
    // what they show changes.
    if (m_built && state == m_state)
        return;
    // Marks the first call: without it a first state equal to the default one would be taken as
    // already shown, and rebuild() would not run.
    m_built = true;
    m_state = state;
    rebuild();
}

// The key names the chip, selects it in its style sheet and names its button: "map-tree-filter"
// gives "map-tree-filter-delete". The avatar may be null.
QWidget *FleetFilterChips::chip(const QString &label, const QString &key, QWidget *avatar,
                                const QString &deleteTooltip, std::function<void()> onDelete)
{
    auto *chip = new QWidget;
    chip->setObjectName(key);
    chip->setAttribute(Qt::WA_StyledBackground);
    QColor fill = CV::tokens(this).accent;
    fill.setAlphaF(0.12);
    // The id selector keeps the fill off the label and button inside. HexArgb keeps the alpha,
    // which the default colour name would drop.
    chip->setStyleSheet(
        u"#%1 { background: %2; border-radius: 14px; }"_s.arg(key, fill.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 2, 2);
    row->setSpacing(6);
    if (avatar)
        row->addWidget(avatar);
    QLabel *text = plainLabel(label);
    text->setWordWrap(true);
    // Room for two lines: with a line spacing of 16 that is 34 pixels, and a longer label is cut
    // off there.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    row->addWidget(text, 1);
    auto *remove = new CVIconButton(u"close"_s, deleteTooltip, QSize(24, 24), 14);
    remove->setObjectName(key + u"-delete"_s);
    remove->setColour(CV::tokens(this).ink);
    connect(remove, &CVIconButton::clicked, this, std::move(onDelete));
    row->addWidget(remove);
    return chip;
}

void FleetFilterChips::rebuild()
{
    // Taking an item from a layout deletes neither the item nor its widget, so both are dealt with
    // here.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deleted later, not at once: a click on one of these buttons may have led here
            // through its signal, and the sender must outlive its own handler. Hiding it keeps the
            // old chip from showing beside the new ones until then.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // One level is enough, as the nested rows hold only widgets and stretches. A chip's
            // own layout belongs to the chip and goes with it.
            while (QLayoutItem *child = inner->takeAt(0)) {
                if (QWidget *widget = child->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete child;
            }
        }
        delete item;
    }
    const MapFleetFilterState &filters = m_state.filters;
    const bool statusOnly = m_state.statusOnly;
    const bool barShown = !statusOnly && m_state.activeFiltersText.has_value();
    if (barShown) {
        auto *bar = new QWidget;
        bar->setObjectName(u"map-active-filters-bar"_s);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel *text = plainLabel(*m_state.activeFiltersText);
        text->setObjectName(u"map-active-filters-text"_s);
        text->setMinimumWidth(0);
        // Ignoring the text's width hint keeps a long summary from forcing the panel wider.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(text, 1);
        QPushButton *clear = compactButton(u"Clear all"_s, u"map-clear-all-filters"_s);
        connect(clear, &QPushButton::clicked, this, &FleetFilterChips::clearAllRequested);
        row->addWidget(clear);
        m_layout->addWidget(bar);
    }
    if (filters.treeNode && !statusOnly) {
        auto *icon = new CVIconButton(u"account_tree"_s, QString(), QSize(20, 20), 16);
        icon->setColour(CV::tokens(this).ink);
        // Serves only as a picture in the chip, so it takes no clicks.
        icon->setEnabled(false);
        m_layout->addLayout(
            leftAligned(chip(u"Tree: "_s + filters.treeNodeLabel, u"map-tree-filter"_s, icon,
                             u"Clear tree filter"_s, [this] { Q_EMIT treeNodeCleared(); })));
    }
    if (filters.categoryLabel && !statusOnly) {
        auto *icon = new CVIconButton(u"filter_list"_s, QString(), QSize(20, 20), 16);
        icon->setColour(CV::tokens(this).ink);
        icon->setEnabled(false);
        m_layout->addLayout(
            leftAligned(chip(MapFleetHeaderFilters::categoryChipLabel(*filters.categoryLabel),
                             u"map-category-filter"_s, icon, u"Show all categories"_s,
                             [this] { Q_EMIT categoryCleared(); })));
    }
    // Statistics mode leaves out this whole block, the watchlist lines and the reset button
    // included, unless only statuses are shown.
    if (filters.hasAssetFilters() && (statusOnly || !m_state.statisticsMode)) {
        for (const MapFleetFilterChip &entry : MapFleetHeaderFilters::filterChips(filters)) {
            // A flashing status's dot blinks with the screen.
            QWidget *dot = entry.status ? new FleetStatusDot(entry.colour, 12) : nullptr;
            std::function<void()> onDelete;
            switch (entry.kind) {
            case MapFleetFilterChip::Kind::status:
                // The status is captured by value because `entry` does not outlive the loop. A
                // chip of this kind must have its status set, since it is read here unchecked.
                onDelete = [this, status = *entry.status] { Q_EMIT statusRemoved(status); };
                break;
            case MapFleetFilterChip::Kind::power:
                onDelete = [this] { Q_EMIT powerCleared(); };
                break;
            case MapFleetFilterChip::Kind::bucket:
                onDelete = [this] { Q_EMIT bucketCleared(); };
                break;
            case MapFleetFilterChip::Kind::watchlist:
                onDelete = [this] { Q_EMIT watchlistCleared(); };
                break;
            }
            m_layout->addLayout(
                leftAligned(chip(entry.label, entry.key, dot, u"Remove filter"_s, onDelete)));
        }
        // At most one of these lines shows: loading goes before an error, and an error before the
        // count of assets with unknown readings.
        if ((barShown || statusOnly) && filters.watchlistRules > 0) {
            if (m_state.watchlistLoading) {
                m_layout->addWidget(plainLabel(u"Loading watchlist readings…"_s));
            } else if (m_state.watchlistError) {
                auto *row = new QHBoxLayout;
                QLabel *error = plainLabel(*m_state.watchlistError);
                error->setWordWrap(true);
                row->addWidget(error, 1);
                QPushButton *retry = compactButton(u"Retry watchlist"_s, u"map-watchlist-retry"_s);
                connect(retry, &QPushButton::clicked, this,
                        &FleetFilterChips::watchlistRetryRequested);
                row->addWidget(retry);
                m_layout->addLayout(row);
            } else if (const auto text = MapFleetHeaderFilters::unknownWatchlistText(
                           m_state.unknownWatchlistAssets)) {
                QLabel *unknown = plainLabel(*text);
                unknown->setWordWrap(true);
                m_layout->addWidget(unknown);
            }
        }
        // The bar has its own button for clearing, so this one appears only without it.
        if (!barShown && !statusOnly) {
            QPushButton *reset = compactButton(u"Clear filters"_s, u"map-reset-status-filters"_s);
            connect(reset, &QPushButton::clicked, this, &FleetFilterChips::resetRequested);
            m_layout->addLayout(leftAligned(reset));
        }
    }
    if (filters.cluster && !statusOnly) {
        QPushButton *showAll = compactButton(u"Show all assets"_s, u"map-cluster-show-all"_s);
        connect(showAll, &QPushButton::clicked, this, &FleetFilterChips::clusterCleared);
        m_layout->addLayout(leftAligned(showAll));
    }
    // Decided last, once the new rows are in place.
    setVisible(wanted(m_state));
}
