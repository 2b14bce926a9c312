/*
 * Lays two checkable pills in a grid, side by side or stacked, and passes their clicks on as
 * signals. Which pill looks checked comes from setState: a click's own toggle is undone before the
 * signal goes out, so the receiver must call setState for the choice to show. Each resize measures
 * the width again, and arrange moves the pills only when the answer changes.
 */
#include "app/fleet_panel/map_fleet_scope_bar.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"

#include <QGridLayout>
#include <QPushButton>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace {

constexpr int kScopeBarGap = 8;
constexpr int kRowGap = 6;

QPushButton *pill(const QString &text, const QString &key)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    button->setCheckable(true);
    // Clicking a pill leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(48, 44);
    return button;
}

// Icon 18, gap 8 and 10 each side.
int pillWidth(const QFontMetrics &metrics, const QString &label)
{
    return metrics.horizontalAdvance(label) + 18 + 8 + 20;
}

QFont labelFont(QFont font)
{
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

MapFleetScopeBar::MapFleetScopeBar(QWidget *parent)
    : QWidget(parent)
    , m_allAssets(pill(u"▦  All assets"_s, u"map-all-assets-filter"_s))
    , m_favourites(pill(u"☆  Favourites"_s, u"map-mobile-favourites-filter"_s))
    , m_layout(new QGridLayout(this))
{
    setObjectName(u"map-mobile-fleet-scope"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(kScopeBarGap);
    m_layout->setVerticalSpacing(kRowGap);
    for (QPushButton *button : {m_allAssets, m_favourites})
        button->setFont(labelFont(button->font()));
    connect(m_allAssets, &QPushButton::clicked, this, [this] {
        // The button has already toggled itself when clicked arrives. The undo comes before the
        // signal, so a setState made by a directly connected slot is not flipped back.
        m_allAssets->setChecked(!m_allAssets->isChecked());
        Q_EMIT allAssetsRequested();
    });
    connect(m_favourites, &QPushButton::clicked, this, [this] {
        m_favourites->setChecked(!m_favourites->isChecked());
        Q_EMIT favouritesRequested();
    });
    new CVThemeDependency(this, [this] { applyStyle(); });
    arrange();
}

bool MapFleetScopeBar::fitsOneLine(const QFontMetrics &metrics, int width)
{
    // Labels 70 and 75 pixels wide need 116 + 121 + 8 = 245: a width of 245 fits, 244 does not.
    return width
        >= pillWidth(metrics, u"All assets"_s) + pillWidth(metrics, u"Favourites"_s) + kScopeBarGap;
}

void MapFleetScopeBar::setState(bool allAssetsSelected, bool favouritesOnly, bool enabled)
{
    m_allAssets->setChecked(allAssetsSelected);
    m_favourites->setChecked(favouritesOnly);
    m_favourites->setText(favouritesOnly ? u"★  Favourites"_s : u"☆  Favourites"_s);
    m_allAssets->setEnabled(enabled);
    m_favourites->setEnabled(enabled);
    applyStyle();
}

void MapFleetScopeBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void MapFleetScopeBar::arrange()
{
    const bool oneLine = fitsOneLine(QFontMetrics(m_allAssets->font()), width());
    // m_oneLine starts true before anything is placed, so the count test lets the first call fill
    // the empty grid.
    if (oneLine == m_oneLine && m_layout->count() == 2)
        return;
    m_oneLine = oneLine;
    m_layout->removeWidget(m_allAssets);
    m_layout->removeWidget(m_favourites);
    m_layout->addWidget(m_allAssets, 0, 0);
    m_layout->addWidget(m_favourites, oneLine ? 0 : 1, oneLine ? 1 : 0);
    // One line: two equal halves.
    m_layout->setColumnStretch(0, 1);
    // The grid keeps a column's stretch after its widgets leave, so stacking sets column 1 back to
    // 0.
    m_layout->setColumnStretch(1, oneLine ? 1 : 0);
}

void MapFleetScopeBar::applyStyle()
{
    const CVTokens tokens = CV::tokens(this);
    // The radius is half the 44 pixel minimum height, for round ends. The disabled rule comes
    // last, so a checked pill that is disabled keeps its accent background but takes the muted
    // text.
    const QString style
        = u"QPushButton { border: 1px solid %1; border-radius: 22px; padding: 0 10px; color: %2;"
          " background: transparent; }"
          " QPushButton:checked { border: 1px solid %3; background: %3; color: white; }"
          " QPushButton:disabled { color: %4; }"_s.arg(tokens.border.name(QColor::HexArgb),
                                                       tokens.ink.name(), tokens.accent.name(),
                                                       tokens.muted.name(QColor::HexArgb));
    m_allAssets->setStyleSheet(style);
    m_favourites->setStyleSheet(style);
}
