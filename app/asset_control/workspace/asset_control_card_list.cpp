/*
 * Draws a scrolling column of asset cards by hand in one viewport instead of making a widget per
 * card. setInputs() swaps the whole input set, works out each card's texts, tones and photo
 * address, and asks for a repaint; painting then reads those two parallel lists by index. Rows
 * share one height plus gap, so painting, hit testing and scrolling all turn an index into a
 * position by the same arithmetic and must change together. Clicks change nothing here: they go
 * out through callbacks, and the new look arrives with the next inputs. Two clocks drive motion,
 * one for the entrance and one for the hover lift.
 */
#include "app/asset_control/workspace/asset_control_card_list.h"

#include "app/asset_control/asset_page/asset_control_detail_header.h"
#include "app/asset_control/records/asset_control_formatters.h"
#include "app/asset_control/workspace/asset_control_workspace_format.h"
#include "app/asset_control/workspace/asset_control_workspace_look.h"
#include "app/asset_inspector/asset_photo.h"
#include "app/asset_inspector/asset_photo_loader.h"
#include "app/platform_data/map_json.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QEasingCurve>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <QScrollBar>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Part of every row's step, the last row's included. A point inside the gap belongs to no card.
constexpr int kGap = 8;
// The entrance: each of the first eleven cards waits 35 ms more than the
// one before and then moves for 260 ms.
constexpr int kEntranceStep = 35;
constexpr int kEntranceMove = 260;
constexpr int kEntranceCards = 11;
// Keeps the tick box off the card's left edge and the texts off its right edge, and also separates
// tick box, photo and text.
constexpr int kInset = 12;
constexpr int kPhoto = 52;

// Icon glyphs are shaped from their ligature names: each is drawn once per
// colour and size and then copied.
void paintIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour,
               qreal size)
{
    // Shared by all lists in the process and never emptied, so the key should hold only values
    // that take few distinct forms. A colour that changes per frame would add a pixmap per frame.
    static QHash<QString, QPixmap> cache;
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QString key = name + QLatin1Char('|') + colour.name(QColor::HexArgb) + QLatin1Char('|')
        + QString::number(size) + QLatin1Char('|') + QString::number(ratio);
    auto found = cache.find(key);
    if (found == cache.end()) {
        // Half as much room again as the glyph size: size 13 gives a 20 by 20 square, which at a
        // device ratio of 2 is backed by 40 by 40 pixels.
        const int extent = int(std::ceil(size * 1.5));
        QPixmap pixmap(QSize(extent, extent) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter glyph(&pixmap);
        glyph.setRenderHint(QPainter::Antialiasing);
        paintCVIcon(glyph, QRectF(0, 0, extent, extent), name, colour, size);
        glyph.end();
        found = cache.insert(key, pixmap);
    }
    // The size in logical pixels, so the centring holds at any device ratio. The pixmap may be
    // larger than `rect`: a 20 px square centred on a 14 px wide box reaches 3 px past it on both
    // sides.
    const QSizeF extent = found->deviceIndependentSize();
    painter.drawPixmap(
        QPointF(rect.center().x() - extent.width() / 2, rect.center().y() - extent.height() / 2),
        *found);
}

// Antialiased shapes as wide as a card cost more than all its text: each
// look (size, colours, state) is drawn once and then copied.
template<typename Paint>
void paintCached(QPainter &painter, const QRect &rect, const QString &look, Paint paint)
{
    // A static in a template exists once per instantiation, and every lambda has its own type.
    // Shadows, card backgrounds and photo placeholders therefore each have a separate map with its
    // own limit of 48.
    static QHash<QString, QPixmap> cache;
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Size and device ratio are added here; everything else that `paint` reads has to be in
    // `look`. A colour left out of it would keep showing the picture drawn first.
    const QString key = look + QLatin1Char('|') + QString::number(rect.width()) + QLatin1Char('x')
        + QString::number(rect.height()) + QLatin1Char('|') + QString::number(ratio);
    auto found = cache.find(key);
    if (found == cache.end()) {
        // Widths come and go with resizing: only the recent looks stay.
        if (cache.size() >= 48)
            cache.clear();
        QPixmap pixmap(rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter shape(&pixmap);
        shape.setRenderHint(QPainter::Antialiasing);
        // The shape is drawn at the origin so that one pixmap serves every row of the same size.
        // `paint` must place things by the rectangle it is given, not by the card's own position.
        paint(shape, QRect(QPoint(0, 0), rect.size()));
        shape.end();
        found = cache.insert(key, pixmap);
    }
    painter.drawPixmap(rect.topLeft(), *found);
}

// The number includes the alpha channel, so two colours that differ only in opacity get different
// cache keys.
QString colourKey(const QColor &colour)
{
    return QString::number(colour.rgba(), 16);
}

} // namespace

AssetControlCardList::AssetControlCardList(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("Assets"));
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        // The last card to enter starts at 350 ms and is in place at 610 ms. Once the timer has
        // stopped, _entered() returns 1 for every index, so the update below still paints one
        // final frame with all cards at rest.
        if (m_entranceClock.elapsed() > kEntranceStep * (kEntranceCards - 1) + kEntranceMove)
            m_frames.stop();
        viewport()->update();
    });
    m_lift.setStartValue(0.0);
    m_lift.setEndValue(1.0);
    m_lift.setDuration(160);
    m_lift.setEasingCurve(QEasingCurve::OutCubic);
    // QWidget::update has several overloads; the empty argument list picks the plain one, and the
    // animated value is read back during painting.
    connect(&m_lift, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // The signal repaints whatever is visible, without looking up which card it concerns;
    // _paintCard() asks the loader again on each paint and then gets the picture.
    connect(&AssetPhotoLoader::shared(), &AssetPhotoLoader::thumbnailReady, viewport(),
            qOverload<>(&QWidget::update));
}

// A card's progress is the time since its own start divided by the move time, then eased. Card 3
// starts at 105 ms, so at 200 ms it is 95 / 260 = 0.37 through, which the curve turns into about
// 0.74. The clamp holds cards whose turn has not come at 0. Later cards, and all cards while the
// timer rests, count as in place.
qreal AssetControlCardList::_entered(int index) const
{
    if (!m_frames.isActive() || index >= kEntranceCards)
        return 1;
    const qreal moved = qreal(m_entranceClock.elapsed() - index * kEntranceStep) / kEntranceMove;
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(moved, 0.0, 1.0));
}

// Takes -1 for no card. The early return matters because this runs on every mouse move: without it
// the lift would start over with each pixel. Only the new card animates; the one left behind drops
// back at once, since painting lifts just the hovered index.
void AssetControlCardList::_setHovered(int index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    m_lift.stop();
    if (index >= 0 && !assetControlReducedMotion())
        m_lift.start();
    viewport()->update();
}

// Needs to be called again for ages and live states to move on, as they are measured against `now`
// here and not while painting.
void AssetControlCardList::setInputs(AssetControlCardListInputs inputs)
{
    m_inputs = std::move(inputs);
    // An unset time falls back to the current one, taken once so that all cards are measured
    // against the same moment.
    const QDateTime now = m_inputs.now.isValid() ? m_inputs.now : QDateTime::currentDateTime();
    m_cards.clear();
    m_cards.reserve(m_inputs.assets.size());
    for (const AssetControlAsset &asset : std::as_const(m_inputs.assets)) {
        Card card;
        card.title = assetControlAssetTitle(asset);
        card.place = assetControlPlaceLine(asset);
        card.pill = asset.statusLabel();
        card.pillTone = assetControlSubscriptionTone(asset.status);
        card.operation = assetControlOperation(asset, now);
        card.ring = assetControlRingTone(asset, now);
        if (card.operation.lastReport)
            card.age = assetControlAgo(*card.operation.lastReport, now);
        if (!m_inputs.origin.isEmpty())
            card.photo
                = assetPhotoUri(detail::jsonOptionalText(asset.snapshot().value(u"image_main_url")),
                                m_inputs.origin);
        // One card is appended per asset with none skipped, which keeps `m_cards` and
        // `m_inputs.assets` aligned; paintEvent() reads both with the same index.
        m_cards.append(card);
    }
    _syncScrollBar();
    // `m_entrance` starts empty, and an empty optional differs from any number, so the very first
    // inputs play the entrance even with the value 0. Equal values, as after a tick or a
    // selection, leave a running entrance alone.
    if (m_entrance != m_inputs.entrance) {
        m_entrance = m_inputs.entrance;
        // Stopping first is also what shows the cards at once under reduced motion, because
        // _entered() treats a resting timer as finished.
        m_frames.stop();
        if (!assetControlReducedMotion()) {
            m_entranceClock.start();
            m_frames.start();
        }
    }
    viewport()->update();
}

// With the gap, a row takes 78 px when compact and 104 px otherwise. _paintCard() places its lines
// with fixed paddings inside this height, so an additional line needs more room here.
int AssetControlCardList::cardHeight() const
{
    return m_inputs.compact ? 70 : 96;
}

// The result moves with the scroll position and may lie outside the viewport: at full size the
// third card is at 208 less the scroll value. An id that occurs twice gives the first match.
QRect AssetControlCardList::cardRect(const QString &id) const
{
    for (int index = 0; index < m_inputs.assets.size(); ++index)
        if (m_inputs.assets.at(index).id == id)
            return QRect(0, index * (cardHeight() + kGap) - verticalScrollBar()->value(),
                         viewport()->width(), cardHeight());
    return {};
}

// Scrolls by just the distance needed and leaves a card that already shows where it is. With a 400
// px viewport, a full card at 360 has its last pixel at 455, so the bar moves by 455 - 400 + 1 =
// 56 and that pixel lands on 399.
void AssetControlCardList::reveal(const QString &id)
{
    const QRect card = cardRect(id);
    if (card.isEmpty())
        return;
    QScrollBar *bar = verticalScrollBar();
    if (card.top() < 0)
        bar->setValue(bar->value() + card.top());
    else if (card.bottom() > viewport()->height())
        bar->setValue(bar->value() + card.bottom() - viewport()->height() + 1);
}

void AssetControlCardList::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

void AssetControlCardList::_syncScrollBar()
{
    // Ten full cards without an inset make 1040 px; in a 600 px viewport the bar then runs from 0
    // to 440. Content shorter than the viewport gives a range of 0, and setRange() pulls a value
    // that is now too large back inside.
    const int content = int(m_inputs.assets.size()) * (cardHeight() + kGap) + m_inputs.bottomInset;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(cardHeight() / 2);
}

void AssetControlCardList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll range depends on the viewport's height, so it is worked out again after each
    // resize.
    _syncScrollBar();
}

// Returns -1 above the list, below the last card and in the gaps. At full size y = 210 gives row 2
// with remainder 2, a hit; y = 200 gives row 1 with remainder 96, which is already the gap. The
// test for a negative y is needed because integer division rounds -5 / 104 to 0.
int AssetControlCardList::_indexAt(const QPoint &point) const
{
    const int y = point.y() + verticalScrollBar()->value();
    const int index = y / (cardHeight() + kGap);
    if (y < 0 || index >= m_inputs.assets.size() || y % (cardHeight() + kGap) >= cardHeight())
        return -1;
    return index;
}

// Used for painting as well as for clicks, so the box that is drawn and the area that reacts stay
// together.
QRect AssetControlCardList::_tickRect(const QRect &card) const
{
    return QRect(card.left() + kInset, card.center().y() - 9, 18, 18);
}

void AssetControlCardList::mouseMoveEvent(QMouseEvent *event)
{
    const int index = _indexAt(event->position().toPoint());
    _setHovered(index);
    viewport()->setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AssetControlCardList::leaveEvent(QEvent *event)
{
    _setHovered(-1);
    QAbstractScrollArea::leaveEvent(event);
}

// The card under the pointer at release decides. The click goes either to the tick box or to the
// card, never to both.
void AssetControlCardList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const int index = _indexAt(point);
    if (index < 0)
        return;
    const AssetControlAsset &asset = m_inputs.assets.at(index);
    const QRect card(0, index * (cardHeight() + kGap) - verticalScrollBar()->value(),
                     viewport()->width(), cardHeight());
    // Six pixels more on each side turn the 18 px box into a 30 px target. A click there ends here
    // even without an `onTick` handler, so it does not select the card.
    if (_tickRect(card).adjusted(-6, -6, 6, 6).contains(point)) {
        // Reports the opposite of the present state and leaves `checked` untouched; the box
        // changes when the next inputs arrive.
        if (m_inputs.onTick)
            m_inputs.onTick(asset.id, !m_inputs.checked.contains(asset.id));
        return;
    }
    if (m_inputs.onSelect)
        m_inputs.onSelect(asset);
}

void AssetControlCardList::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int step = cardHeight() + kGap;
    const int top = verticalScrollBar()->value();
    // At full size, scrolled to 250 in a 400 px viewport, this paints rows 250 / 104 = 2 to 650 /
    // 104 = 6. An empty list makes `last` -1, and the loop does not run.
    const int first = std::max(0, top / step);
    const int last = std::min(int(m_inputs.assets.size()) - 1, (top + viewport()->height()) / step);
    for (int index = first; index <= last; ++index) {
        QRect card(0, index * step - top, viewport()->width(), cardHeight());
        const qreal entered = _entered(index);
        if (entered <= 0)
            continue;
        // Opacity and translation belong to one card; without the matching restore they would add
        // up from row to row.
        painter.save();
        // The card comes in from 10 px below its place, its opacity following the same eased
        // value.
        if (entered < 1) {
            painter.setOpacity(entered);
            painter.translate(0, (1 - entered) * 10);
        }
        if (index == m_hovered && !assetControlReducedMotion()) {
            // Once the animation has ended, the hovered card stays at full lift.
            const qreal lift = m_lift.state() == QAbstractAnimation::Running
                ? m_lift.currentValue().toReal()
                : 1.0;
            // The shadow is painted before the translation, so it stays put while the card rises 2
            // px above it.
            if (!CV::glassIsRenderable(this))
                _paintShadow(painter, card, lift);
            painter.translate(0, -2 * lift);
        }
        _paintCard(painter, card, m_inputs.assets.at(index), m_cards.at(index));
        painter.restore();
    }
}

void AssetControlCardList::_paintShadow(QPainter &painter, const QRect &card, qreal lift)
{
    // A soft shadow 6 px under the lifted card: rings of falling alpha in
    // place of a blur.
    const bool light = CV::of(this) == CVTheme::light;
    painter.save();
    // Multiplied rather than set, so that a card still fading in has an equally faint shadow.
    painter.setOpacity(painter.opacity() * lift);
    paintCached(painter, card.adjusted(-8, -2, 8, 14), light ? u"shadow|light"_s : u"shadow|dark"_s,
                [light](QPainter &shape, const QRect &area) {
                    const qreal strongest = light ? 0.1 : 0.35;
                    shape.setPen(Qt::NoPen);
                    // The first shape is the card's outline moved 6 px down, and each further one
                    // is a pixel larger on every side. They overlap, so the darkness builds up
                    // inwards and thins out towards the edge. The largest still stays 2 px inside
                    // the cached area.
                    for (int ring = 0; ring < 7; ++ring) {
                        shape.setBrush(QColor(0, 0, 0, int(255 * strongest / 7)));
                        shape.drawRoundedRect(
                            QRectF(area).adjusted(8 - ring, 8 - ring + 0, -8 + ring, -8 + ring),
                            12 + ring, 12 + ring);
                    }
                });
    painter.restore();
}

void AssetControlCardList::_paintPhoto(QPainter &painter, const QRect &area, const QImage &image,
                                       const std::optional<QColor> &ring)
{
    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(area), 12, 12);
    painter.setClipPath(shape);
    painter.drawImage(QRectF(area), image);
    // Clipping ends before the ring is drawn, so the clip path does not cut into the ring's smooth
    // outer edge.
    painter.setClipping(false);
    if (ring) {
        painter.setPen(QPen(*ring, 2.5));
        painter.setBrush(Qt::NoBrush);
        // A stroke lies half on each side of its path; moving the path in by 1.25 keeps the 2.5 px
        // ring within the photo's area.
        painter.drawRoundedRect(QRectF(area).adjusted(1.25, 1.25, -1.25, -1.25), 12, 12);
    }
    painter.restore();
}

// Works from left to right and top to bottom: `left` moves past the tick box and the photo,
// `right` stays fixed, and `y` advances after each text line. Changing one part therefore shifts
// what follows it.
void AssetControlCardList::_paintCard(QPainter &painter, const QRect &card,
                                      const AssetControlAsset &asset, const Card &shown)
{
    // Without a selection the optional is empty and equals no id.
    const bool selected = m_inputs.selectedId == asset.id;
    // The hovered index can outlive a longer list, as new inputs do not reset it, hence the check
    // against the size.
    const bool hovered = m_hovered >= 0 && m_hovered < m_inputs.assets.size()
        && m_inputs.assets.at(m_hovered).id == asset.id;
    const QColor brand = CV::brand();
    const QColor ink = CV::ink(this);
    const QColor muted = CV::muted(this);
    QColor fill = CV::cardColour(this);
    if (selected)
        fill = CV::mix(fill, brand, 0.08);
    else if (hovered)
        fill = CV::mix(fill, brand, 0.05);
    const qreal borderWidth = selected ? 1.5 : 1;
    const QColor border = selected ? brand : CV::border(this);
    // Fill, border colour and border width are all that the shape depends on besides its size, so
    // cards in the same state share one pixmap.
    paintCached(painter, card,
                QStringLiteral("card|") + colourKey(fill) + colourKey(border)
                    + QString::number(borderWidth),
                [&](QPainter &shape, const QRect &area) {
                    shape.setPen(QPen(border, borderWidth));
                    shape.setBrush(fill);
                    shape.drawRoundedRect(QRectF(area).adjusted(borderWidth / 2, borderWidth / 2,
                                                                -borderWidth / 2, -borderWidth / 2),
                                          12, 12);
                });

    // The tick box.
    const QRect tick = _tickRect(card);
    const bool ticked = m_inputs.checked.contains(asset.id);
    painter.setPen(QPen(ticked ? brand : muted, 1.5));
    painter.setBrush(ticked ? brand : Qt::transparent);
    painter.drawRoundedRect(QRectF(tick).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    if (ticked)
        paintIcon(painter, tick, QStringLiteral("check"), CV::onColour(brand), 15);

    // QRect::right() is the last pixel inside. The box covers 12 to 29, so the next part starts at
    // 41: the text when compact, otherwise the photo, which ends at 92 and puts the text at 104.
    int left = tick.right() + kInset;
    if (!m_inputs.compact) {
        const QRect photo(left, card.center().y() - kPhoto / 2, kPhoto, kPhoto);
        const QColor field = CV::field(this);
        const std::optional<QColor> ring
            = shown.ring ? std::optional(assetControlToneColour(*shown.ring, this)) : std::nullopt;
        // The size is asked for in device pixels, 78 at a ratio of 1.5, so that the picture is
        // sharp on dense screens.
        const std::optional<QImage> image = shown.photo
            ? AssetPhotoLoader::shared().thumbnail(*shown.photo,
                                                   qRound(kPhoto * viewport()->devicePixelRatioF()))
            : std::nullopt;
        // Until there is a picture, or when the asset has none, a placeholder stands in. Its ring
        // is part of the cached pixmap, which is why the ring colour belongs to the key.
        if (image)
            _paintPhoto(painter, photo, *image, ring);
        else
            paintCached(painter, photo,
                        QStringLiteral("photo|") + colourKey(field) + colourKey(muted)
                            + (ring ? colourKey(*ring) : QString()),
                        [&](QPainter &shape, const QRect &area) {
                            shape.setPen(Qt::NoPen);
                            shape.setBrush(field);
                            shape.drawRoundedRect(area, 12, 12);
                            paintIcon(shape, area, QStringLiteral("local_shipping"), muted, 26);
                            if (ring) {
                                shape.setPen(QPen(*ring, 2.5));
                                shape.setBrush(Qt::NoBrush);
                                shape.drawRoundedRect(
                                    QRectF(area).adjusted(1.25, 1.25, -1.25, -1.25), 12, 12);
                            }
                        });
        left = photo.right() + kInset;
    }

    const int right = card.right() - kInset;
    const int lineGap = m_inputs.compact ? 2 : 4;
    int y = card.top() + (m_inputs.compact ? 8 : 12);

    // The heading: the title and the subscription pill.
    const QString &pillText = shown.pill;
    QFont pillFont = font();
    pillFont.setPixelSize(11);
    pillFont.setBold(true);
    const QFontMetrics pillMetrics(pillFont);
    // Leaves 8 px on each side of the text. The pill is measured before the title because the
    // title gets the width that remains, less a gap of 8 px.
    const int pillWidth = pillMetrics.horizontalAdvance(pillText) + 16;
    const QColor tone = assetControlToneColour(shown.pillTone, this);
    const QRect pill(right - pillWidth, y, pillWidth, 20);
    QColor pillFill = tone;
    pillFill.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillFill);
    painter.drawRoundedRect(pill, 10, 10);
    painter.setFont(pillFont);
    painter.setPen(assetControlReadable(tone, this));
    painter.drawText(pill, Qt::AlignCenter, pillText);

    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    const QFontMetrics titleMetrics(titleFont);
    const QString &title = shown.title;
    painter.setFont(titleFont);
    painter.setPen(assetControlLink(this));
    const QRect titleRect(left, y, pill.left() - 8 - left, 20);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title, Qt::ElideRight, titleRect.width()));
    y += 20 + lineGap;

    QFont bodyFont = font();
    bodyFont.setPixelSize(13);
    const QFontMetrics bodyMetrics(bodyFont);
    painter.setFont(bodyFont);
    // The name appears only where it adds something to the title. When it is left out, `y` stays
    // and the place line moves up.
    if (!asset.name.isEmpty() && asset.name != title && !m_inputs.compact) {
        painter.setPen(ink);
        const QRect nameRect(left, y, right - left, bodyMetrics.height());
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                         bodyMetrics.elidedText(asset.name, Qt::ElideRight, nameRect.width()));
        y += bodyMetrics.height() + lineGap;
    }

    // The place line.
    paintIcon(painter, QRectF(left, y, 14, bodyMetrics.height()), QStringLiteral("place"), muted,
              13);
    painter.setFont(bodyFont);
    painter.setPen(muted);
    const QRect placeRect(left + 17, y, right - left - 17, bodyMetrics.height());
    painter.drawText(
        placeRect, Qt::AlignLeft | Qt::AlignVCenter,
        bodyMetrics.elidedText(assetControlPlaceLine(asset), Qt::ElideRight, placeRect.width()));
    y += bodyMetrics.height() + lineGap;

    // The operating state, the tracker and the age of the last report.
    const AssetControlOperation &operation = shown.operation;
    const QColor operationColour = assetControlToneColour(operation.tone, this);
    QFont smallFont = font();
    smallFont.setPixelSize(12);
    const QFontMetrics smallMetrics(smallFont);
    const int lineHeight = smallMetrics.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(operationColour);
    painter.drawEllipse(QRectF(left, y + (lineHeight - 7) / 2.0, 7, 7));
    painter.setFont(smallFont);
    painter.setPen(assetControlReadable(operationColour, this));
    int x = left + 11;
    // The operating state is drawn at its full width and never shortened; tracker and age share
    // what is left.
    const int operationWidth = smallMetrics.horizontalAdvance(operation.text);
    painter.drawText(QRect(x, y, operationWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     operation.text);
    x += operationWidth + 12;
    painter.setPen(muted);
    // The tracker is dropped, icon included, unless more than 40 px remain.
    if (!asset.trackerLabel.isEmpty() && x < right - 40) {
        paintIcon(painter, QRectF(x, y, 14, lineHeight), QStringLiteral("sensors"), muted, 13);
        x += 17;
        const QString &age = shown.age;
        // Room for the age is set aside first, so a long tracker label is cut and not the age.
        // With `right` at 300, `x` at 167 after the icon and an age 40 px wide, the label gets 300
        // - 167 - 52 = 81 px.
        const int ageWidth = age.isEmpty() ? 0 : smallMetrics.horizontalAdvance(age) + 12;
        const QString tracker = smallMetrics.elidedText(asset.trackerLabel, Qt::ElideRight,
                                                        std::max(0, right - x - ageWidth));
        painter.drawText(QRect(x, y, right - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         tracker);
        // Advances by the width of the shortened label, so the age follows a short label directly
        // instead of sitting at the right edge.
        x += smallMetrics.horizontalAdvance(tracker) + 12;
    }
    // Without a tracker the age moves up next to the operating state. It is shortened only if even
    // its own room is too narrow.
    if (!shown.age.isEmpty() && x < right) {
        painter.drawText(QRect(x, y, right - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(shown.age, Qt::ElideRight, right - x));
    }
}
