#pragma once

#include <QPointer>
#include <QWidget>

class CVIconButton;
class QHBoxLayout;
class QPushButton;

// What the narrow layout's fleet header shows.
struct MapMobileFleetHeaderState
{
    // The Status tab is chosen.
    bool statisticsMode = false;
    // The fleet search is open: its field takes the tabs' place.
    bool searching = false;
    // A dot on "View options": the view differs from its defaults.
    bool viewOptionsBadge = false;

    bool operator==(const MapMobileFleetHeaderState &) const = default;
};

// The fleet header of the narrow layout (too narrow for the sidebar): the
// Assets and Status tabs, then the search, view options and close buttons;
// while searching, the search field fills the line in place of the tabs.
// It keeps no state: it shows what it is given and reports each press.
class MapMobileFleetHeader : public QWidget
{
    Q_OBJECT

public:
    explicit MapMobileFleetHeader(QWidget *parent = nullptr);

    void setState(const MapMobileFleetHeaderState &state);
    const MapMobileFleetHeaderState &state() const { return m_state; }
    // Where the search field goes while searching; the caller places it
    // (the field belongs to the fleet panel) and takes it back.
    QHBoxLayout *searchSlot() const { return m_searchSlot; }

    // No side margin below 248 px, else 4.
    static int sideMargin(int width);
    // A tab's width for `label`: icon 24, gap 6, 4 each side; at least 48.
    static int tabWidth(const QFontMetrics &metrics, const QString &label);
    // The tabs show their labels when both fit beside the three buttons.
    static bool tabsFitText(const QFontMetrics &metrics, int width);

Q_SIGNALS:
    // true for Status, false for Assets.
    void statisticsModeRequested(bool on);
    void searchRequested();
    void viewOptionsRequested();
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();
    void arrange();

    MapMobileFleetHeaderState m_state;
    QPushButton *m_assetsTab;
    QPushButton *m_statusTab;
    QWidget *m_searchBox;
    QHBoxLayout *m_searchSlot;
    CVIconButton *m_search;
    CVIconButton *m_viewOptions;
    QWidget *m_badge;
    CVIconButton *m_close;
};
