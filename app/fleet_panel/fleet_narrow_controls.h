#pragma once

#include <QString>
#include <QWidget>

class MapFleetScopeBar;
class QBoxLayout;
class QLabel;

// What the narrow layout's fleet controls show.
struct FleetNarrowControlsState
{
    bool statisticsMode = false;
    bool selectionMode = false;
    // The fleet search is open in the header.
    bool searchExpanded = false;
    // The screen is at least 500 px high.
    bool tall = true;
    bool allAssetsSelected = false;
    bool favouritesOnly = false;
    // No client change is in progress.
    bool scopeEnabled = true;
    QString searchText;

    bool operator==(const FleetNarrowControlsState &) const = default;
};

// Which of the controls show for a state.
struct FleetNarrowControlsParts
{
    bool scopeBar = false;
    // The freshness strip, once the map configuration is loaded.
    bool freshness = false;
    bool quickChips = false;
    bool searchChip = false;

    bool operator==(const FleetNarrowControlsParts &) const = default;
};

// The controls block of the narrow layout, under its fleet header: the
// scope bar (All assets, Favourites), the quick status chips, the chip of a
// search that is not open, and places for the parts the fleet panel lends
// it (the freshness strip, the search filter in force, the favourites chip,
// the filters block, the multi-selection bar). It
// keeps no state: it shows what it is given and reports each press.
class FleetNarrowControls : public QWidget
{
    Q_OBJECT

public:
    // The places of the lent parts, top to bottom after the search chip.
    enum class Place { freshness, quickChips, searchFilter, favourites, filters, selection };

    explicit FleetNarrowControls(QWidget *parent = nullptr);

    void setState(const FleetNarrowControlsState &state);
    const FleetNarrowControlsState &state() const { return m_state; }
    static FleetNarrowControlsParts parts(const FleetNarrowControlsState &state);

    QBoxLayout *place(Place place) const;
    MapFleetScopeBar *scopeBar() const { return m_scopeBar; }

Q_SIGNALS:
    void allAssetsRequested();
    void favouritesRequested();
    // The search chip: a tap opens the search, its delete clears it.
    void searchOpenRequested();
    void searchClearRequested();

protected:
    // A tap on the search chip's text opens the search; its width elides it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elideSearchText();

    FleetNarrowControlsState m_state;
    MapFleetScopeBar *m_scopeBar;
    QWidget *m_freshnessBox;
    QWidget *m_quickBox;
    QWidget *m_searchChip;
    QLabel *m_searchText;
    QWidget *m_searchFilterBox;
    QWidget *m_favouritesBox;
    QWidget *m_filtersBox;
    QWidget *m_selectionBox;
};
