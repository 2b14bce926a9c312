/*
 * Stacks the panel's parts in one column and derives, from one stored state, which of them show
 * and how tall the header may be. Setters for the state, headers, filters and bodies store what
 * they are given and then run relayout(), as does every resize, so calls may come in any order.
 * relayout() asks FleetPanelLayout for the decisions and applies them to the widgets. The notice
 * stands outside this: its slot is filled, but relayout() does not touch it.
 */
#include "app/fleet_panel/fleet_panel_content.h"

#include "app/fleet_panel/fleet_freshness_strip.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"

#include <QFrame>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FleetPanelContent::FleetPanelContent(QWidget *parent)
    : QWidget(parent)
    , m_narrowHeader(slotBox())
    , m_headerViewport(new QScrollArea)
    , m_narrowControls(slotBox())
    , m_quickFilters(slotBox())
    , m_bodies(new QStackedWidget)
    , m_list(new FleetSidebarList)
    , m_divider(new QFrame)
    , m_strip(new FleetFreshnessStrip)
{
    m_headerViewport->setObjectName(u"map-fleet-header-viewport"_s);
    m_headerViewport->setWidgetResizable(true);
    m_headerViewport->setFrameShape(QFrame::NoFrame);
    // With the bar permanently there, the viewport's width does not depend on whether the header
    // overflows, so the height relayout() measures for that width cannot flip the bar on and off.
    m_headerViewport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_headerViewport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The headers' own controls take the focus, never the frame around them.
    m_headerViewport->setFocusPolicy(Qt::NoFocus);
    new CVThemeDependency(m_headerViewport, [this] { followHeaderTheme(); });
    m_bodies->setObjectName(u"map-fleet-content"_s);
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFixedHeight(1);
    // Runs relayout() before the column's own layout exists, so every member that relayout() reads
    // must already be built by the initialisers above.
    setBody(FleetPanelBody::list, m_list);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *part : {m_narrowHeader, static_cast<QWidget *>(m_headerViewport),
                          m_narrowControls, m_quickFilters})
        layout->addWidget(part);
    layout->addWidget(m_notice);
    layout->addWidget(m_bodies, 1);
    layout->addWidget(m_divider);
    layout->addWidget(m_strip);
    relayout();
}

FleetPanelContent::~FleetPanelContent() = default;

void FleetPanelContent::followHeaderTheme()
{
    // The viewport fills the header's ground from the palette, and its field,
    // menus and scroll bar draw with it too; a scope alone (a window that
    // themes without a host) brings no palette, so it is taken from the scope.
    if (!CVThemeScope::of(this)) {
        // An empty palette sets no colours of its own, so the viewport goes back to inheriting
        // from its parent.
        m_headerViewport->setPalette(QPalette());
        return;
    }
    m_headerViewport->setPalette(
        CV::materialTheme(CV::of(this), CV::glassIsRenderable(this)).palette());
}

QWidget *FleetPanelContent::slotBox()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    return box;
}

// The old widget is deleted before the new one goes in, so a box holds at most one. A null widget
// just empties the box, and slotFilled() then keeps it hidden.
void FleetPanelContent::fillSlot(QWidget *box, QWidget *widget)
{
    while (QLayoutItem *item = box->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (widget)
        box->layout()->addWidget(widget);
}

void FleetPanelContent::setNotice(QWidget *notice)
{
    fillSlot(m_notice, notice);
}

bool FleetPanelContent::slotFilled(const QWidget *box)
{
    return box->layout()->count() > 0;
}

void FleetPanelContent::setState(const FleetPanelState &state)
{
    m_state = state;
    relayout();
}

void FleetPanelContent::setSidebarHeader(QWidget *header)
{
    // takeWidget() hands ownership back, which is why the old header is deleted here; with no
    // header yet it returns null and the delete does nothing.
    delete m_headerViewport->takeWidget();
    m_headerViewport->setWidget(header);
    relayout();
}

void FleetPanelContent::setNarrowHeader(QWidget *header)
{
    fillSlot(m_narrowHeader, header);
    relayout();
}

void FleetPanelContent::setNarrowControls(QWidget *controls)
{
    fillSlot(m_narrowControls, controls);
    relayout();
}

void FleetPanelContent::setQuickFilters(QWidget *filters)
{
    fillSlot(m_quickFilters, filters);
    relayout();
}

void FleetPanelContent::setBody(FleetPanelBody body, QWidget *widget)
{
    QWidget *old = m_bodyWidgets.value(body);
    if (old == widget)
        return;
    if (old) {
        m_bodies->removeWidget(old);
        // list() hands m_list out for the column's whole life, so a replaced list is hidden and
        // kept, while other bodies are deleted.
        if (old == m_list)
            old->hide();
        else
            delete old;
    }
    m_bodyWidgets.insert(body, widget);
    if (widget)
        m_bodies->addWidget(widget);
    relayout();
}

QWidget *FleetPanelContent::currentBody() const
{
    return m_bodyWidgets.value(FleetPanelLayout::body(m_state));
}

void FleetPanelContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void FleetPanelContent::relayout()
{
    // Overwrites whatever height setState() was given, so the decisions below rest on the real
    // one.
    m_state.panelHeight = height();
    const bool sidebar = m_state.sidebarLayout;
    m_narrowHeader->setVisible(!sidebar && slotFilled(m_narrowHeader));
    m_narrowControls->setVisible(!sidebar && slotFilled(m_narrowControls));
    m_headerViewport->setVisible(sidebar && m_headerViewport->widget());
    if (QWidget *header = m_headerViewport->widget()) {
        // With a bound of 300, a header wanting 180 gets 180, and one wanting 420 gets 300 and
        // scrolls.
        const int bound = FleetPanelLayout::boundedHeaderHeight(m_state.panelHeight);
        // Wrapped names make the header taller as the panel narrows.
        const int width = m_headerViewport->viewport()->width();
        const int wanted = header->hasHeightForWidth() && width > 0 ? header->heightForWidth(width)
                                                                    : header->sizeHint().height();
        // Fixed, not a maximum: the scroll area keeps the first size hint
        // of its widget, so a header that grew would stay cut short.
        m_headerViewport->setFixedHeight(
            std::min(bound, wanted + m_headerViewport->frameWidth() * 2));
    }
    m_quickFilters->setVisible(FleetPanelLayout::showsQuickFilters(m_state)
                               && slotFilled(m_quickFilters));
    // A mode without a widget leaves the stack on the page it last showed.
    if (QWidget *body = currentBody())
        m_bodies->setCurrentWidget(body);
    const bool strip = FleetPanelLayout::showsFreshnessStrip(m_state);
    m_divider->setVisible(strip && sidebar);
    m_strip->setVisible(strip);
    QPalette palette = m_divider->palette();
    // A plain line frame draws in the WindowText colour, so the border colour goes there, read
    // afresh on each pass.
    palette.setColor(QPalette::WindowText, CV::border(this));
    m_divider->setPalette(palette);
}
