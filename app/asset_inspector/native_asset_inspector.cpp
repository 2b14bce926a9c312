/*
 * Shows a header, a strip of tabs and the current tab's page, building each page on the first
 * visit and keeping it until its tab goes or the key changes. Choosing a tab and setting the tabs
 * run the same steps: visit builds, restyle updates the strip, placePages shows one page, and
 * updateMuting tells the page states which one is live. The same header, strip and pages widgets
 * serve two arrangements, a split one with separate scroll areas and a single scrolling list, and
 * relayout moves them between the two. Later geometry work depends on m_split, which records the
 * arrangement in force.
 */
#include "app/asset_inspector/native_asset_inspector.h"

#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/widgets/cv_icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Used by both sizeHint and paintEvent of the tab button. The two must reckon with the same icon,
// gap and padding, or a label that was given enough width would still be cut.
constexpr int kIcon = 16;
constexpr int kIconGap = 6;
constexpr int kButtonPadding = 12;
constexpr qreal kUnderline = 2.5;
const QColor kPrimary(0x2f, 0x80, 0xed);

QColor inkOf(bool dark)
{
    return dark ? QColor(0xf4, 0xf6, 0xf8) : QColor(0x1d, 0x23, 0x29);
}

QColor mutedOf(bool dark)
{
    return dark ? QColor(0x9a, 0xa0, 0xa6) : QColor(0x5f, 0x65, 0x6b);
}

QColor surfaceOf(bool dark)
{
    return dark ? QColor(0x23, 0x23, 0x23) : QColor(0xff, 0xff, 0xff);
}

// One tab of the strip: its label on one line, cut with an ellipsis; the
// current tab in the accent colour, tinted behind or underlined.
class InspectorTabButton : public QAbstractButton
{
public:
    InspectorTabButton(NativeAssetInspectorTab tab, QWidget *parent)
        : QAbstractButton(parent)
        , m_tab(tab)
    {
        setObjectName(u"asset-inspector-"_s + nativeAssetInspectorTabName(tab));
        setText(nativeAssetInspectorTabLabel(tab));
        setAccessibleName(text());
        // Reported to accessibility as checked while current; presses
        // choose, they never clear.
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        // As wide as its label asks; the strip scrolls when they do not fit.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The map keeps the keyboard for its shortcuts.
        setFocusPolicy(Qt::NoFocus);
    }

    // Font weight, icon and least width depend on these values, so a new button has its proper
    // size only after this has run; restyle calls it for every button.
    void setLook(bool current, bool underline, int height, const QColor &accent, const QColor &ink,
                 const QColor &muted)
    {
        m_underline = underline;
        m_height = height;
        m_accent = accent;
        m_ink = ink;
        m_muted = muted;
        setChecked(current);
        QFont font = this->font();
        font.setWeight(current && underline ? QFont::DemiBold : QFont::Normal);
        setFont(font);
        // The least width is the size hint's (never under 56 or 72): an
        // explicit one would let a crowded strip squeeze every label to an
        // ellipsis instead of scrolling.
        setMinimumHeight(height);
        // The layout cannot see that sizeHint now gives another answer, so it has to be told.
        updateGeometry();
        update();
    }

    // With the underline look, a label 60.3 wide asks for 61 + 2 + 22 + 24 = 109. Without it the
    // icon's 22 falls away, leaving 87. A label of 20 would come to 46 and is raised to 72.
    QSize sizeHint() const override
    {
        const int icon = m_underline ? kIcon + kIconGap : 0;
        // Rounded up, with a pixel to spare each side: an advance of
        // fractional pixels, hinted differently on screen, would cut the label.
        const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 2 + icon
            + 2 * kButtonPadding;
        return QSize(std::max(width, m_underline ? 56 : 72), m_height);
    }

protected:
    // The base class flips the check on each click, so pressing the current tab would clear it.
    // With this empty, setLook alone decides what is checked.
    void nextCheckState() override { }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool current = isChecked();
        const QRectF box = rect();
        if (current && !m_underline) {
            QColor tint = m_accent;
            tint.setAlphaF(0.12f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(box.adjusted(2, 4, -2, -4), 8, 8);
        }
        const QColor colour = current ? m_accent : (m_underline ? m_muted : m_ink);
        const int icon = m_underline ? kIcon + kIconGap : 0;
        // Measured as sizeHint measures, in fractions of a pixel: whole-pixel
        // advances add up wider and would cut a label that fits.
        const QFontMetricsF metrics(font());
        // Negative once the button is narrower than its padding and icon, hence the floor of 0
        // when the label is cut.
        const qreal room = width() - 2 * kButtonPadding - icon;
        const QString label = metrics.elidedText(text(), Qt::ElideRight, std::max(room, 0.0));
        // Icon and label are centred as one block. For a button 109 wide with a 60.3 label, used
        // is 82.3 and the block starts at 13.35.
        const qreal used = icon + metrics.horizontalAdvance(label);
        const qreal left = (width() - used) / 2.0;
        if (m_underline)
            paintCVIcon(painter, QRectF(left, (height() - kIcon) / 2.0, kIcon, kIcon),
                        nativeAssetInspectorTabIcon(m_tab), colour, kIcon);
        painter.setPen(colour);
        // The box runs on to the button's right edge instead of ending at the measured width, so
        // rounding in the text drawing cannot clip the last letter.
        painter.drawText(QRectF(left + icon, 0, width() - left - icon, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label);
        if (current && m_underline) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_accent);
            painter.drawRect(QRectF(0, height() - kUnderline, width(), kUnderline));
        }
    }

private:
    NativeAssetInspectorTab m_tab;
    bool m_underline = false;
    int m_height = 36;
    QColor m_accent = kPrimary;
    QColor m_ink;
    QColor m_muted;
};

// The content is held to the viewport's width, and anything wider is cut off, since there is no
// horizontal scroll bar.
QScrollArea *plainScrollArea(QWidget *parent, const QString &name)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// The area takes ownership of the widget and deletes a different one it still holds. Clearing the
// fill has to come second, because setWidget switches it on.
void setAreaWidget(QScrollArea *area, QWidget *widget)
{
    area->setWidget(widget);
    // The panel's own surface shows through (setWidget fills it).
    widget->setAutoFillBackground(false);
}

} // namespace

// Gives two to five tabs in a fixed order. Overview is always first, which makes it the tab
// setTabs falls back to.
QList<NativeAssetInspectorTab> nativeAssetInspectorTabs(bool bluetooth, bool cameras)
{
    QList<NativeAssetInspectorTab> tabs {NativeAssetInspectorTab::overview};
    if (bluetooth)
        tabs.append(NativeAssetInspectorTab::bluetooth);
    tabs.append(NativeAssetInspectorTab::activity);
    if (cameras)
        tabs.append(NativeAssetInspectorTab::cameras);
    tabs.append(NativeAssetInspectorTab::insights);
    return tabs;
}

QString nativeAssetInspectorTabLabel(NativeAssetInspectorTab tab)
{
    switch (tab) {
    case NativeAssetInspectorTab::overview:
        return u"Overview"_s;
    case NativeAssetInspectorTab::bluetooth:
        return u"Bluetooth"_s;
    case NativeAssetInspectorTab::activity:
        return u"Activity"_s;
    case NativeAssetInspectorTab::insights:
        return u"Insights"_s;
    case NativeAssetInspectorTab::cameras:
        return u"Cameras"_s;
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new tab lacks a label.
    return {};
}

// Derived from the label and used in the button's object name, such as asset-inspector-bluetooth,
// so rewording a label renames the object as well.
QString nativeAssetInspectorTabName(NativeAssetInspectorTab tab)
{
    return nativeAssetInspectorTabLabel(tab).toLower();
}

QString nativeAssetInspectorTabIcon(NativeAssetInspectorTab tab)
{
    switch (tab) {
    case NativeAssetInspectorTab::overview:
        return u"info_outline"_s;
    case NativeAssetInspectorTab::bluetooth:
        return u"bluetooth"_s;
    case NativeAssetInspectorTab::activity:
        return u"timeline"_s;
    case NativeAssetInspectorTab::insights:
        return u"insights"_s;
    case NativeAssetInspectorTab::cameras:
        return u"videocam"_s;
    }
    return {};
}

// Any one of the three is enough: an asset with nothing detected now keeps the page through its
// history or capability.
bool receiverPageWanted(const LiveMapAsset &asset, qsizetype detectedCount)
{
    return asset.bluetoothReaderCapable() || asset.bluetoothReaderHasHistory() || detectedCount > 0;
}

namespace nativeAssetInspectorSizes {

// Touch wins over compact, so a compact panel on a touch device still gets 48.
int buttonHeight(bool touch, bool compact)
{
    if (touch)
        return 48;
    return compact ? 36 : 44;
}

// A label size of 14 gives 41: more than the compact 36, less than the regular 44. At 20 the text
// asks for 50 and outgrows even the touch height of 48.
int tabBarHeight(qreal scaledLabelSize, bool touch, bool compact)
{
    return std::max(int(std::ceil(scaledLabelSize * 1.5 + 20)), buttonHeight(touch, compact));
}

bool splits(bool sheetScrolling, int availableHeight)
{
    return !sheetScrolling && availableHeight >= 240;
}

// Keeps 64 for the page below the strip. With 600 available and a bar of 44 the header may take
// 492, or headerMaxHeight if that is less; with 100 the sum is -8 and becomes 0. headerMaxHeight
// must not be negative, as clamp needs its bounds in order.
int headerAreaMaxHeight(int availableHeight, int tabBarHeight, qreal headerMaxHeight)
{
    return int(std::clamp(qreal(availableHeight - tabBarHeight - 64), 0.0, headerMaxHeight));
}

} // namespace nativeAssetInspectorSizes

// The header must not be null and belongs to the panel from here on, through the scroll area it is
// placed in. Pages are not built yet; that waits for setTabs.
NativeAssetInspector::NativeAssetInspector(QWidget *header, PageBuilder builder, QWidget *parent)
    : QWidget(parent)
    , m_builder(std::move(builder))
    , m_header(header)
{
    setObjectName(u"asset-inspector"_s);
    m_modes = new QStackedLayout(this);
    m_modes->setContentsMargins(0, 0, 0, 0);
    // The host sizes the panel; the header area and pages fit in what it gives.
    m_modes->setSizeConstraint(QLayout::SetNoConstraint);

    m_strip = new QScrollArea(this);
    m_strip->setObjectName(u"asset-inspector-tabs"_s);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setFocusPolicy(Qt::NoFocus);
    m_strip->setWidgetResizable(true);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new QWidget(m_strip);
    row->setAutoFillBackground(false);
    m_stripRow = new QHBoxLayout(row);
    m_stripRow->setContentsMargins(0, 0, 0, 0);
    m_stripRow->setSpacing(2);
    // Stays last in the row and keeps the buttons to the left; remakeButtons inserts in front of
    // it.
    m_stripRow->addStretch(1);
    setAreaWidget(m_strip, row);
    m_strip->viewport()->setAutoFillBackground(false);

    m_pages = new QWidget(this);
    m_pages->setObjectName(u"asset-inspector-pages"_s);
    m_pagesColumn = new QVBoxLayout(m_pages);
    m_pagesColumn->setContentsMargins(0, 0, 0, m_bottomPadding);
    m_pagesColumn->setSpacing(0);
    // The closing stretch that placePages counts on: it inserts each page just before this last
    // item.
    m_pagesColumn->addStretch(1);

    m_splitBox = new QWidget(this);
    m_splitColumn = new QVBoxLayout(m_splitBox);
    m_splitColumn->setContentsMargins(0, 0, 0, 0);
    m_splitColumn->setSpacing(0);
    m_headerArea = plainScrollArea(m_splitBox, u"asset-inspector-header"_s);
    m_divider = new QFrame(m_splitBox);
    m_divider->setObjectName(u"asset-inspector-divider"_s);
    m_divider->setFixedHeight(1);
    m_pagesArea = plainScrollArea(m_splitBox, u"asset-inspector-page"_s);
    m_splitColumn->addWidget(m_headerArea);
    m_splitColumn->addWidget(m_strip);
    m_splitColumn->addWidget(m_divider);
    m_splitColumn->addWidget(m_pagesArea, 1);
    setAreaWidget(m_headerArea, m_header);
    setAreaWidget(m_pagesArea, m_pages);

    m_list = plainScrollArea(this, u"asset-inspector-list"_s);
    // Scrolls even when the content fits, as a sheet's list does.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listContent = new QWidget(m_list);
    m_listColumn = new QVBoxLayout(m_listContent);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    m_stripSlot = new QWidget(m_listContent);
    m_list->setWidget(m_listContent);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &NativeAssetInspector::pinStrip);
    m_stripSlot->installEventFilter(this);
    m_header->installEventFilter(this);
    // The cap follows the strip: one set while it was still small would cut
    // every label once it has room.
    m_strip->viewport()->installEventFilter(this);

    m_modes->addWidget(m_splitBox);
    m_modes->addWidget(m_list);
    m_modes->setCurrentWidget(m_splitBox);
    restyle();
}

NativeAssetInspector::~NativeAssetInspector()
{
    // Pages go before their states: a page may still read its state while
    // it is torn down.
    for (auto &[tab, page] : m_built)
        delete page.widget.data();
}

// Deletes the former controls and takes over the new ones; null just removes them. The relayout is
// forced because the arrangement itself has not changed and would otherwise return early.
void NativeAssetInspector::setSheetControls(QWidget *controls)
{
    delete m_controls.data();
    m_controls = controls;
    relayout(true);
}

void NativeAssetInspector::setSheetScrolling(bool scrolling)
{
    if (scrolling == m_sheetScrolling)
        return;
    m_sheetScrolling = scrolling;
    relayout();
}

// The key says what the pages belong to. A new key drops every built page, even for tabs that
// stay, and goes back to the first tab. With the same key, pages of remaining tabs survive, and
// the current tab changes only if it is no longer offered: losing Cameras while on it leads to
// Overview.
void NativeAssetInspector::setTabs(const QString &key, const QList<NativeAssetInspectorTab> &tabs)
{
    Q_ASSERT(!tabs.isEmpty());
    if (tabs.isEmpty())
        return;
    const bool fresh = key != m_key;
    m_key = key;
    // The tabs are copied out first because drop erases from m_built, which must not happen while
    // a loop walks it.
    const QList<NativeAssetInspectorTab> built = [this] {
        QList<NativeAssetInspectorTab> list;
        for (const auto &[tab, page] : m_built)
            list.append(tab);
        return list;
    }();
    for (const NativeAssetInspectorTab tab : built) {
        if (fresh || !tabs.contains(tab))
            drop(tab);
    }
    // The order counts too: the same tabs in another order also remake the buttons.
    const bool tabsChanged = tabs != m_tabs;
    m_tabs = tabs;
    if (tabsChanged)
        remakeButtons();
    const NativeAssetInspectorTab previous = m_current;
    if (fresh || !m_tabs.contains(m_current))
        m_current = m_tabs.first();
    visit(m_current);
    restyle();
    placePages();
    updateMuting();
    // Sent last, so that a listener finds the new page built, placed and unmuted.
    if (m_current != previous)
        Q_EMIT currentTabChanged(m_current);
}

// A tab that is not on offer is ignored, so choose can rely on its tab being in m_tabs.
void NativeAssetInspector::setCurrentTab(NativeAssetInspectorTab tab)
{
    if (!m_tabs.contains(tab))
        return;
    choose(tab);
}

void NativeAssetInspector::choose(NativeAssetInspectorTab tab)
{
    // Choosing the current tab again still restyles it and scrolls it into view, but sends no
    // signal.
    const bool changed = tab != m_current;
    m_current = tab;
    visit(tab);
    restyle();
    placePages();
    updateMuting();
    // The strip scrolls once the new look is laid out.
    QPointer<NativeAssetInspector> self(this);
    QTimer::singleShot(0, this, [self, tab] {
        if (self && self->isVisible())
            self->centreButton(tab);
    });
    if (changed)
        Q_EMIT currentTabChanged(tab);
}

// A missing builder, or one that returns null, yields an empty widget, so a visited tab has a page
// and the builder is not asked again.
void NativeAssetInspector::visit(NativeAssetInspectorTab tab)
{
    if (m_built.contains(tab))
        return;
    Page page;
    // Made before the page, since the builder hands the page a plain pointer to it. Moving the
    // Page into the map moves only the owner, so that pointer stays good.
    page.state = std::make_unique<AssetInspectorPageState>();
    QWidget *widget = m_builder ? m_builder(tab, page.state.get()) : nullptr;
    if (!widget)
        widget = new QWidget;
    widget->setParent(m_pages);
    // The page shows the panel's own surface.
    widget->setAutoFillBackground(false);
    page.widget = widget;
    m_built.emplace(tab, std::move(page));
}

void NativeAssetInspector::drop(NativeAssetInspectorTab tab)
{
    const auto found = m_built.find(tab);
    if (found == m_built.end())
        return;
    // The widget goes first and the erase then frees its state, as in the destructor. The pointer
    // is null if the widget was already deleted elsewhere, which is harmless.
    delete found->second.widget.data();
    m_built.erase(found);
}

// Deleting a button also takes it out of the row. The new ones carry no look until restyle runs,
// so the caller has to follow up with it.
void NativeAssetInspector::remakeButtons()
{
    for (QAbstractButton *button : std::as_const(m_buttons))
        delete button;
    m_buttons.clear();
    int index = 0;
    for (const NativeAssetInspectorTab tab : std::as_const(m_tabs)) {
        auto *button = new InspectorTabButton(tab, m_strip->widget());
        connect(button, &QAbstractButton::clicked, this, [this, tab] { choose(tab); });
        m_stripRow->insertWidget(index++, button);
        m_buttons.insert(tab, button);
    }
}

void NativeAssetInspector::placePages()
{
    for (const NativeAssetInspectorTab tab : std::as_const(m_tabs)) {
        const auto found = m_built.find(tab);
        if (found == m_built.end() || !found->second.widget)
            continue;
        QWidget *widget = found->second.widget;
        // Pages are built in the order of visits, so each is taken out and put back. If Overview
        // and Insights exist and Activity is visited next, it ends up between them.
        m_pagesColumn->removeWidget(widget);
        // Before the closing stretch, in the order of the tabs.
        m_pagesColumn->insertWidget(m_pagesColumn->count() - 1, widget);
        // Hidden pages take no room, paint nothing and get no input.
        widget->setVisible(tab == m_current);
    }
}

// Leaves at most one page unmuted: the current one, while the panel is visible and its screen
// active. It has to run after a change to any of those three, or a hidden page could go on
// working.
void NativeAssetInspector::updateMuting()
{
    const bool shown = isVisible() && m_screenActive;
    for (auto &[tab, page] : m_built)
        page.state->setMuted(!(shown && tab == m_current));
}

void NativeAssetInspector::setScreenActive(bool active)
{
    if (active == m_screenActive)
        return;
    m_screenActive = active;
    updateMuting();
}

// Null for a tab that has not been visited, even when its button is in the strip.
QWidget *NativeAssetInspector::page(NativeAssetInspectorTab tab) const
{
    const auto found = m_built.find(tab);
    return found == m_built.end() ? nullptr : found->second.widget.data();
}

AssetInspectorPageState *NativeAssetInspector::pageState(NativeAssetInspectorTab tab) const
{
    const auto found = m_built.find(tab);
    return found == m_built.end() ? nullptr : found->second.state.get();
}

QAbstractButton *NativeAssetInspector::tabButton(NativeAssetInspectorTab tab) const
{
    return m_buttons.value(tab);
}

int NativeAssetInspector::tabBarHeight() const
{
    // The text scale is the font's pixel size over 14, so the scaled label
    // size is that pixel size.
    return nativeAssetInspectorSizes::tabBarHeight(QFontInfo(font()).pixelSize(), m_touch,
                                                   m_compact);
}

int NativeAssetInspector::headerAreaHeight() const
{
    return m_headerArea->height();
}

QColor NativeAssetInspector::accent() const
{
    return m_accent.value_or(kPrimary);
}

// Applies every setting that affects the look or size of the strip, so the setters only store
// their value and call this. It may run at any time, with or without buttons.
void NativeAssetInspector::restyle()
{
    const int bar = tabBarHeight();
    const int buttonHeight = nativeAssetInspectorSizes::buttonHeight(m_touch, m_compact);
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        static_cast<InspectorTabButton *>(it.value())
            ->setLook(it.key() == m_current, m_underline, std::min(buttonHeight, bar), accent(),
                      inkOf(m_dark), mutedOf(m_dark));
    // The slot gets the strip's exact height; otherwise the pinned strip would cover the top of
    // the page or leave a gap.
    m_strip->setFixedHeight(bar);
    m_stripSlot->setFixedHeight(bar);
    // Pinned over the list, the strip hides what scrolls under it.
    m_strip->setStyleSheet(
        m_split ? u"#asset-inspector-tabs { background: transparent; }"_s
                : u"#asset-inspector-tabs { background: %1; }"_s.arg(surfaceOf(m_dark).name()));
    m_divider->setStyleSheet(m_dark ? u"background: #4a5056;"_s : u"background: #d5dade;"_s);
    // The heights set above have to be in place first. Of the last two calls just one takes
    // effect, depending on m_split.
    capButtons();
    placeHeaderArea();
    pinStrip();
}

void NativeAssetInspector::capButtons()
{
    // The buttons never grow past the strip.
    for (QAbstractButton *button : std::as_const(m_buttons))
        button->setMaximumWidth(std::max(m_strip->viewport()->width(), 56));
}

// Returns early while the arrangement stays the same, so a resize that does not cross the limit
// moves no widgets. The moved widgets keep their content; only parents and layouts change.
void NativeAssetInspector::relayout(bool force)
{
    const bool split = nativeAssetInspectorSizes::splits(m_sheetScrolling, height());
    if (split == m_split && !force)
        return;
    m_split = split;
    if (split) {
        m_listColumn->removeWidget(m_stripSlot);
        m_listColumn->removeWidget(m_header);
        m_listColumn->removeWidget(m_pages);
        if (m_controls)
            m_splitColumn->insertWidget(0, m_controls);
        setAreaWidget(m_headerArea, m_header);
        // Looked up rather than fixed, because controls shift the header area from 0 to 1.
        // Inserting also takes the strip back from the list's content.
        m_splitColumn->insertWidget(m_splitColumn->indexOf(m_headerArea) + 1, m_strip);
        setAreaWidget(m_pagesArea, m_pages);
        m_modes->setCurrentWidget(m_splitBox);
    } else {
        // Taken out rather than left, so the scroll areas give up ownership without deleting the
        // header and the pages.
        m_headerArea->takeWidget();
        m_pagesArea->takeWidget();
        m_splitColumn->removeWidget(m_strip);
        // A forced pass may find these already in the list. Removing them first lets the controls
        // be appended ahead of them.
        for (QWidget *widget : {m_header, m_stripSlot, m_pages})
            m_listColumn->removeWidget(widget);
        if (m_controls)
            m_listColumn->addWidget(m_controls);
        m_listColumn->addWidget(m_header);
        m_listColumn->addWidget(m_stripSlot);
        m_listColumn->addWidget(m_pages, 1);
        // Made a child of the scrolled content without entering its layout, so it moves with the
        // content until pinStrip places it.
        m_strip->setParent(m_listContent);
        m_strip->show();
        m_strip->raise();
        m_modes->setCurrentWidget(m_list);
    }
    // Qt hides a widget when its parent changes, so both are shown again after either branch.
    m_header->show();
    m_pages->show();
    restyle();
}

// Gives the header the height it wants, up to the cap; a taller one scrolls inside its area. With
// a height of 500, controls of 40 and a bar of 44, the cap is at most 352, so a header wanting 200
// gets 200 and one wanting 400 is cut to 352.
void NativeAssetInspector::placeHeaderArea()
{
    if (!m_split)
        return;
    const int width = m_headerArea->viewport()->width();
    const int wanted = m_header->hasHeightForWidth() ? m_header->heightForWidth(width)
                                                     : m_header->sizeHint().height();
    const int controls
        = m_controls && !m_controls->isHidden() ? m_controls->sizeHint().height() : 0;
    const int most = nativeAssetInspectorSizes::headerAreaMaxHeight(
        height() - controls, tabBarHeight(), m_headerMaxHeight);
    m_headerArea->setFixedHeight(std::min(wanted, most));
}

void NativeAssetInspector::pinStrip()
{
    if (m_split)
        return;
    // Over its slot, or at the top of the list once the slot scrolls away.
    const int top = std::max(m_stripSlot->y(), m_list->verticalScrollBar()->value());
    m_strip->setGeometry(0, top, m_listContent->width(), tabBarHeight());
    m_strip->raise();
}

void NativeAssetInspector::centreButton(NativeAssetInspectorTab tab)
{
    QAbstractButton *button = m_buttons.value(tab);
    if (!button || !button->isVisible())
        return;
    QScrollBar *bar = m_strip->horizontalScrollBar();
    // A button at 300, 100 wide, in a viewport of 200 asks for 300 + 50 - 100 = 250. The scroll
    // bar keeps values within its range, so the outer tabs simply stop at the ends.
    bar->setValue(button->x() + button->width() / 2 - m_strip->viewport()->width() / 2);
}

// Lets the host make the panel as small as it likes, since the scroll areas absorb the lack of
// room.
QSize NativeAssetInspector::minimumSizeHint() const
{
    return {0, 0};
}

bool NativeAssetInspector::event(QEvent *event)
{
    // The bar's height comes from the font's pixel size, so a new font changes the strip and the
    // space left for the header.
    if (event->type() == QEvent::FontChange)
        restyle();
    return QWidget::event(event);
}

bool NativeAssetInspector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_strip->viewport() && event->type() == QEvent::Resize)
        capButtons();
    // A crowded strip scrolls sideways under a mouse's wheel too, where it
    // stands alone (in the scrolling layout the wheel scrolls the list).
    if (watched == m_strip->viewport() && event->type() == QEvent::Wheel && m_split) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = m_strip->horizontalScrollBar();
        // A usual wheel notch of 120 becomes 60 pixels; devices that report pixels are followed
        // exactly.
        const int step
            = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 2 : wheel->pixelDelta().y();
        // Only a purely vertical turn with something to scroll is used up here. Sideways movement
        // goes on to the scroll area's own handling.
        if (bar->maximum() > 0 && step != 0 && wheel->angleDelta().x() == 0) {
            // Turning the wheel down gives a negative step, which raises the value and moves
            // towards the later tabs.
            bar->setValue(bar->value() - step);
            return true;
        }
    }
    // A layout request from the header means its wanted height may have changed, and a moved or
    // resized slot leaves the strip in the wrong place. The events themselves are passed on.
    if ((watched == m_stripSlot
         && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        || (watched == m_header && event->type() == QEvent::LayoutRequest)) {
        // After the layout has placed the slot.
        QTimer::singleShot(0, this, [self = QPointer(this)] {
            if (self) {
                self->placeHeaderArea();
                self->pinStrip();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

void NativeAssetInspector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    // Needed even after relayout, which does nothing while the arrangement holds: the header's cap
    // and the strip's width depend on the new size.
    restyle();
}

void NativeAssetInspector::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateMuting();
}

void NativeAssetInspector::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // When the host hides the panel, isVisible() is already false at this point, so the current
    // page is muted as well.
    updateMuting();
}

void NativeAssetInspector::setDark(bool dark)
{
    m_dark = dark;
    restyle();
}

void NativeAssetInspector::setTouch(bool touch)
{
    m_touch = touch;
    restyle();
}

void NativeAssetInspector::setCompact(bool compact)
{
    m_compact = compact;
    restyle();
}

void NativeAssetInspector::setUnderlineTabs(bool underline)
{
    m_underline = underline;
    restyle();
}

void NativeAssetInspector::setHeaderMaxHeight(qreal height)
{
    // Changes nothing in the strip, so no restyle. In the list arrangement the value is just kept
    // until the panel splits again.
    m_headerMaxHeight = height;
    placeHeaderArea();
}

// An empty value goes back to kPrimary.
void NativeAssetInspector::setAccentColour(std::optional<QColor> colour)
{
    m_accent = colour;
    restyle();
}

void NativeAssetInspector::setBottomPadding(int padding)
{
    m_bottomPadding = padding;
    // Set inside the pages' own column, so the space scrolls with the page in both arrangements.
    m_pagesColumn->setContentsMargins(0, 0, 0, padding);
}
