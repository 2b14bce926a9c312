/*
 * Lays out the narrow fleet header as one row and keeps its look in step with the last state its
 * owner gave it. A press only emits a request signal; the header changes when the owner answers
 * through setState(). setState() and resizeEvent() both end in arrange(), which decides what is
 * visible and whether the tabs show text, while applyTheme() remakes the colours and icons.
 * arrange() and applyTheme() read m_state, so setState() stores it before anything else.
 */
#include "app/fleet_panel/map_mobile_fleet_header.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMobileHeaderButton = 48;
constexpr int kIcon = 24;
constexpr int kMobileHeaderBadge = 8;

QFont tabFont(QFont font)
{
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Draws at twice the logical size: 48 by 48 pixels with a ratio of 2, so the painter still works
// in 24 by 24 units. The ratio must be set before the painter opens, or the icon would fill only a
// quarter of the pixmap.
QPixmap iconPixmap(const QString &name, const QColor &colour)
{
    QPixmap pixmap(kIcon * 2, kIcon * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, kIcon, kIcon), name, colour, kIcon);
    return pixmap;
}

QPushButton *tab(const QString &label, const QString &key)
{
    auto *button = new QPushButton(label);
    button->setObjectName(key);
    button->setCheckable(true);
    button->setFlat(true);
    // The map keeps its keyboard shortcuts: buttons never hold the focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(kMobileHeaderButton, kMobileHeaderButton);
    button->setIconSize(QSize(kIcon, kIcon));
    button->setFont(tabFont(button->font()));
    // The label may hide; the tooltip and the accessible name keep it.
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

} // namespace

MapMobileFleetHeader::MapMobileFleetHeader(QWidget *parent)
    : QWidget(parent)
    , m_assetsTab(tab(u"Assets"_s, u"map-fleet-assets-tab"_s))
    , m_statusTab(tab(u"Status"_s, u"map-fleet-stats-tab"_s))
    , m_searchBox(new QWidget)
    , m_searchSlot(new QHBoxLayout(m_searchBox))
    , m_search(new CVIconButton(u"search"_s, u"Search fleet"_s,
                                QSize(kMobileHeaderButton, kMobileHeaderButton), kIcon))
    , m_viewOptions(new CVIconButton(u"tune"_s, u"View options"_s,
                                     QSize(kMobileHeaderButton, kMobileHeaderButton), kIcon))
    , m_badge(new QWidget(m_viewOptions))
    , m_close(new CVIconButton(u"close"_s, u"Close fleet panel"_s,
                               QSize(kMobileHeaderButton, kMobileHeaderButton), kIcon))
{
    setObjectName(u"map-mobile-fleet-header"_s);
    m_search->setObjectName(u"map-fleet-search-button"_s);
    m_search->setCheckable(true);
    m_viewOptions->setObjectName(u"map-fleet-view-options"_s);
    m_close->setObjectName(u"map-fleet-close"_s);
    m_badge->setObjectName(u"map-fleet-view-options-badge"_s);
    m_badge->setFixedSize(kMobileHeaderBadge, kMobileHeaderBadge);
    // The badge is in no layout, so it is placed by hand: 48 - 8 - 10 puts it at x = 30, which
    // leaves 10 px to the button's top and right edges.
    m_badge->move(kMobileHeaderButton - kMobileHeaderBadge - 10, 10);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setAttribute(Qt::WA_StyledBackground);
    m_searchSlot->setContentsMargins(0, 0, 0, 0);

    auto *row = new QHBoxLayout(this);
    // The bottom pixel stays free for the line that paintEvent() draws; arrange() replaces the
    // side margins but keeps it.
    row->setContentsMargins(4, 0, 4, 1);
    row->setSpacing(4);
    row->addWidget(m_searchBox, 1);
    row->addWidget(m_assetsTab);
    row->addWidget(m_statusTab);
    row->addStretch(1);
    row->addWidget(m_search);
    row->addWidget(m_viewOptions);
    row->addWidget(m_close);

    // A checkable button flips itself before clicked is emitted, so the handler first puts the
    // check back to m_state. Pressing Status while Assets is chosen leaves Status unchecked until
    // setState() accepts it. The signal goes last, so a slot that calls setState() at once has the
    // final word.
    connect(m_assetsTab, &QPushButton::clicked, this, [this] {
        m_assetsTab->setChecked(!m_state.statisticsMode);
        Q_EMIT statisticsModeRequested(false);
    });
    connect(m_statusTab, &QPushButton::clicked, this, [this] {
        m_statusTab->setChecked(m_state.statisticsMode);
        Q_EMIT statisticsModeRequested(true);
    });
    connect(m_search, &CVIconButton::clicked, this, [this] {
        m_search->setChecked(m_state.searching);
        Q_EMIT searchRequested();
    });
    connect(m_viewOptions, &CVIconButton::clicked, this,
            &MapMobileFleetHeader::viewOptionsRequested);
    connect(m_close, &CVIconButton::clicked, this, &MapMobileFleetHeader::closeRequested);
    new CVThemeDependency(this, [this] { applyTheme(); });
    applyTheme();
    setState({});
}

int MapMobileFleetHeader::sideMargin(int width)
{
    return width < 248 ? 0 : 4;
}

int MapMobileFleetHeader::tabWidth(const QFontMetrics &metrics, const QString &label)
{
    // A 45 px label needs 45 + 24 + 6 + 8 = 83 px; a 5 px one needs 43 and is raised to 48.
    return std::max(kMobileHeaderButton, metrics.horizontalAdvance(label) + kIcon + 6 + 8);
}

bool MapMobileFleetHeader::tabsFitText(const QFontMetrics &metrics, int width)
{
    const int available = width - 2 * sideMargin(width);
    // The 144 is three 48 px buttons. With tabs of 83 and 80 px the row needs 307: a width of 320
    // leaves 312 and fits, one of 310 leaves 302 and does not.
    return available >= tabWidth(metrics, u"Assets"_s) + tabWidth(metrics, u"Status"_s) + 144;
}

void MapMobileFleetHeader::setState(const MapMobileFleetHeaderState &state)
{
    m_state = state;
    // setChecked() does not emit clicked, so applying a state sends no request back to the owner.
    m_assetsTab->setChecked(!state.statisticsMode);
    m_statusTab->setChecked(state.statisticsMode);
    m_search->setChecked(state.searching);
    m_badge->setVisible(state.viewOptionsBadge);
    const CVTokens tokens = CV::tokens(this);
    m_search->setColour(state.searching ? tokens.accent : tokens.ink);
    arrange();
}

void MapMobileFleetHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void MapMobileFleetHeader::arrange()
{
    const bool searching = m_state.searching;
    m_searchBox->setVisible(searching);
    m_search->setVisible(!searching);
    m_assetsTab->setVisible(!searching);
    m_statusTab->setVisible(!searching);
    const int margin = sideMargin(width());
    layout()->setContentsMargins(margin, 0, margin, 1);
    // The tabs show their labels after their icons while they fit.
    const bool withText = tabsFitText(QFontMetrics(m_assetsTab->font()), width());
    // The fit is measured from the fixed labels and not from the buttons' present text, so hiding
    // the text cannot change the next answer.
    m_assetsTab->setText(withText ? u"Assets"_s : QString());
    m_statusTab->setText(withText ? u"Status"_s : QString());
}

void MapMobileFleetHeader::applyTheme()
{
    const CVTokens tokens = CV::tokens(this);
    // The colours are baked into the pixmaps and style sheets, so both are built again on every
    // call. The On pixmap serves the checked tab.
    for (auto [button, name] :
         {std::pair {m_assetsTab, u"view_list"_s}, std::pair {m_statusTab, u"bar_chart"_s}}) {
        QIcon icon;
        icon.addPixmap(iconPixmap(name, tokens.muted), QIcon::Normal, QIcon::Off);
        icon.addPixmap(iconPixmap(name, tokens.accent), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        // The chosen tab is underlined in the primary colour, its label at
        // full strength; the other is dimmed.
        button->setStyleSheet(
            u"QPushButton { border: none; border-bottom: 2px solid transparent;"
            " padding: 0 4px; color: %1; background: transparent; }"
            " QPushButton:checked { border-bottom: 2px solid %2; color: %3;"
            " background: transparent; }"_s.arg(tokens.muted.name(QColor::HexArgb),
                                                tokens.accent.name(), tokens.ink.name()));
    }
    // Same choice as in setState(), so a theme change during a search keeps the accent.
    m_search->setColour(m_state.searching ? tokens.accent : tokens.ink);
    m_viewOptions->setColour(tokens.ink);
    m_close->setColour(tokens.ink);
    m_badge->setStyleSheet(u"background: %1; border-radius: %2px;"_s.arg(tokens.accent.name())
                               .arg(kMobileHeaderBadge / 2));
}

void MapMobileFleetHeader::paintEvent(QPaintEvent *)
{
    // A thin line under the header.
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), CV::border(this));
}
