#pragma once

#include <QWidget>

class QGridLayout;
class QPushButton;

// The two pills under the narrow layout's fleet header, All assets and
// Favourites, which choose the fleet scope. Keeps no state: it shows the
// flags it is given and reports taps.
class MapFleetScopeBar : public QWidget
{
    Q_OBJECT

public:
    explicit MapFleetScopeBar(QWidget *parent = nullptr);

    // `enabled` false (while the fleet's client is being switched) disables
    // both pills but keeps their selection.
    void setState(bool allAssetsSelected, bool favouritesOnly, bool enabled);
    // Whether both pills fit on one line of `width` with `metrics`.
    static bool fitsOneLine(const QFontMetrics &metrics, int width);
    bool oneLine() const { return m_oneLine; }

Q_SIGNALS:
    void allAssetsRequested();
    void favouritesRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void applyStyle();

    QPushButton *m_allAssets;
    QPushButton *m_favourites;
    QGridLayout *m_layout;
    bool m_oneLine = true;
};
