/*
 * Lays out an asset's card as a grid with a footer holder beneath it, and paints the frame itself
 * instead of using a button style. Widgets handed to the setters become children of the card and
 * are tracked by QPointer, so one deleted elsewhere leaves a null slot and not a dangling one.
 * Selection is kept as the button's checked state, which paintEvent() reads to choose the colours.
 */
#include "app/fleet_panel/map_fleet_asset_card.h"

#include "app/widgets/cv.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// `top` laid over `bottom`, both possibly translucent.
QColor over(const QColor &top, const QColor &bottom)
{
    // The bottom counts only as far as the top lets it through: 0.16 over 0.06 gives 0.16 + 0.06 *
    // 0.84 = 0.2104. Dividing by this sum in `channel` turns the weighted colour back into a plain
    // one, so a sum of zero has to leave first.
    const qreal alpha = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
    if (alpha <= 0)
        return Qt::transparent;
    const auto channel = [&](qreal t, qreal b) {
        return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / alpha;
    };
    return QColor::fromRgbF(float(channel(top.redF(), bottom.redF())),
                            float(channel(top.greenF(), bottom.greenF())),
                            float(channel(top.blueF(), bottom.blueF())), float(alpha));
}

} // namespace

MapFleetAssetCard::MapFleetAssetCard(QWidget *parent)
    : QAbstractButton(parent)
    , m_grid(new QGridLayout)
    , m_footerHolder(new QWidget(this))
    , m_title(new QLabel(this))
    , m_details(new QVBoxLayout)
    , m_actions(new QHBoxLayout)
{
    setCheckable(true);
    // A button's fixed height would cut off wrapped telemetry chips.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a parent layout ask for the height at a given width, which the card's own layout
    // answers.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleDescription(tr("Asset"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 8);
    outer->setSpacing(0);
    outer->addLayout(m_grid);
    outer->addWidget(m_footerHolder);
    auto *footer = new QVBoxLayout(m_footerHolder);
    footer->setContentsMargins(0, 8, 0, 0);
    // A hidden widget takes no room in the layout, so the 8 above the footer goes with it.
    m_footerHolder->hide();
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(4);
    // Keeps the first column at its width when both slots are empty or hold something narrow, so
    // titles line up from card to card.
    m_grid->setColumnMinimumWidth(0, kSlotWidth);
    m_grid->setColumnStretch(1, 1);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont bold = m_title->font();
    bold.setWeight(QFont::DemiBold);
    m_title->setFont(bold);
    m_grid->addWidget(m_title, 0, 1, Qt::AlignVCenter);
    m_grid->addLayout(m_actions, 0, 2, Qt::AlignVCenter);
    m_details->setSpacing(2);
    // No alignment: an aligned layout keeps its one-line size hint, and
    // wrapped telemetry chips need the height their width gives them.
    m_grid->addLayout(m_details, 1, 1, 1, 2);
}

void MapFleetAssetCard::setSlot(QPointer<QWidget> &slot, QWidget *widget, int row, int column,
                                Qt::Alignment alignment)
{
    // Deleting a widget also takes it out of the grid, so the cell is free for the next one.
    // `widget` must not be the one already in the slot, since it would be deleted before it is
    // added. Null just empties the slot.
    delete slot;
    slot = widget;
    if (widget)
        m_grid->addWidget(widget, row, column, alignment);
}

void MapFleetAssetCard::setStatus(QWidget *status)
{
    setSlot(m_status, status, 0, 0, Qt::AlignCenter);
}

void MapFleetAssetCard::setThumbnail(QWidget *thumbnail)
{
    setSlot(m_thumbnail, thumbnail, 1, 0, Qt::AlignHCenter | Qt::AlignTop);
}

void MapFleetAssetCard::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

QString MapFleetAssetCard::title() const
{
    return m_title->text();
}

void MapFleetAssetCard::setFooter(QWidget *footer)
{
    delete m_footer;
    m_footer = footer;
    if (footer)
        m_footerHolder->layout()->addWidget(footer);
    m_footerHolder->setVisible(footer != nullptr);
}

void MapFleetAssetCard::setSelected(bool selected)
{
    // setChecked() does not go through nextCheckState(), whose empty override keeps clicks from
    // toggling the card.
    setChecked(selected);
    update();
}

QColor MapFleetAssetCard::fillColour(const QColor &foreground, const QColor &primary, bool selected)
{
    const QColor base = CV::withAlpha(foreground, 0.06);
    return selected ? over(CV::withAlpha(primary, 0.16), base) : base;
}

QColor MapFleetAssetCard::borderColour(const QColor &foreground, const QColor &primary,
                                       bool selected)
{
    return selected ? primary : CV::withAlpha(foreground, 0.18);
}

QSize MapFleetAssetCard::sizeHint() const
{
    // The card sets no button text or icon, so its size comes from the layout alone.
    return layout()->sizeHint();
}

QSize MapFleetAssetCard::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void MapFleetAssetCard::paintFrame(QPainter &painter, const QRectF &rect, const QColor &foreground,
                                   const QColor &primary, bool selected)
{
    // A pen 1 wide reaches half a unit to each side of its path. In a rect 200 wide the path runs
    // from 0.5 to 199.5 and the border covers 0 to 200, with nothing clipped.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, fillColour(foreground, primary, selected));
    // The painter's pen and brush stay changed for the caller, who also has to turn on
    // antialiasing beforehand.
    painter.setPen(QPen(borderColour(foreground, primary, selected), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void MapFleetAssetCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor foreground = CV::ink(this);
    const QColor primary = CV::accent(this);
    paintFrame(painter, QRectF(rect()), foreground, primary, isSelected());
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (hasFocus()) {
        // The ring's path lies 1.5 inside the edge, so its 2 wide pen covers 0.5 to 2.5. The
        // radius shrinks by the same 1 as the box to stay parallel to the border.
        painter.setPen(QPen(primary, 2));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
}
