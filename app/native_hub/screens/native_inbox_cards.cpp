/*
 * Paints the inbox's alerts as cards in one widget and does for their buttons and tick boxes what
 * child widgets would do. setContent() turns alerts into cards, reusing those that look the same;
 * layOut() places a card's areas, tops() stacks the cards, and paintEvent() draws them from kept
 * images. Mouse, keys and screen readers all speak of an area as a Hit and end in activate(),
 * which calls back to the owner. Layouts, tops, text sizes and images are caches: a change to what
 * a card shows or how it is measured must drop the ones that depend on it.
 */
#include "app/native_hub/screens/native_inbox_cards.h"

#include "app/native_hub/screens/native_hub_theme.h"
#include "app/native_hub/screens/native_inbox_card_access.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_backdrop_p.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The card's look: padding, corner and the gaps between its areas.
constexpr int kPadding = 16;
constexpr qreal kRadius = 14;
constexpr int kGap = 12;
constexpr int kColumnGap = 4;
constexpr int kRowGap = 8;
// The side of the square for the bell icon; in selection the style's tick box size takes its
// place.
constexpr int kLead = 24;
constexpr int kOptions = 32;
constexpr int kButtonGap = 8;
// The gap between two rows of wrapped buttons, while kButtonGap parts neighbours in one row.
constexpr int kButtonRunGap = 4;
constexpr int kProgress = 3;
// A word-wrapped label's alignment, as the platform's texts are shown.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
// Bounds both the layouts kept for a card and the lists of tops kept for the whole widget.
constexpr qsizetype kLayoutsKept = 4;

QString actionIcon(NativeHubAction::Kind kind)
{
    switch (kind) {
    case NativeHubAction::Kind::map:
        return u"location_on"_s;
    case NativeHubAction::Kind::history:
        return u"history"_s;
    case NativeHubAction::Kind::prestart:
        return u"checklist"_s;
    case NativeHubAction::Kind::web:
        return u"open_in_new"_s;
    }
    return {};
}

QFont titleFont(const NativeInboxItem &item)
{
    QFont font = CVTextStyle {16, 1.0, 600, {}, 0}.font();
    // Replaces the weight given above with bold or normal, so the read flag can change the title's
    // width and height.
    font.setBold(!item.read);
    return font;
}

QFont smallFont()
{
    return CVTextStyle {13, 1.3, 400, {}, 0}.font();
}

QFont bodyFont()
{
    return CVTextStyle {15, 1.35, 400, {}, 0}.font();
}

int textHeight(const QFont &font, int width, const QString &text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 2000), kTextFlags, text).height();
}

// A text's height wrapped to `width`. Text as wide as its longest line or
// wider wraps nowhere: its size unwrapped, measured once, answers most
// widths a layout pass tries.
int wrappedHeight(QSize &unwrapped, const QFont &font, int width, const QString &text)
{
    // An invalid size means not measured yet. A text 180 wide and 20 high unwrapped answers 20 for
    // width 300 at once, while width 120 has to be measured with wrapping.
    if (!unwrapped.isValid())
        unwrapped = QFontMetrics(font)
                        .boundingRect(QRect(0, 0, 1 << 20, 2000), kTextFlags, text)
                        .size()
                        .expandedTo(QSize(0, 0));
    return unwrapped.width() <= width ? unwrapped.height() : textHeight(font, width, text);
}

bool sameKinds(const QList<NativeHubAction> &one, const QList<NativeHubAction> &other)
{
    // Order and number count as well as the kinds, since buttons are addressed by their index.
    return std::equal(
        one.begin(), one.end(), other.begin(), other.end(),
        [](const NativeHubAction &a, const NativeHubAction &b) { return a.kind() == b.kind(); });
}

bool snoozedNow(const NativeInboxItem &item)
{
    // A snooze that ends at this very moment is already over. The result is stored in the card, so
    // a run-out snooze shows as ended at the next setContent().
    return item.snoozedUntil && *item.snoozedUntil > QDateTime::currentDateTimeUtc();
}

} // namespace

QString nativeInboxOccurredText(const QDateTime &time)
{
    // The date follows the user's locale, the time is written with 24 hours in any locale.
    const QDateTime local = time.toLocalTime();
    return QLocale().toString(local.date(), QLocale::ShortFormat) + u' '
        + local.time().toString(u"HH:mm"_s);
}

NativeInboxCards::NativeInboxCards(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    installNativeInboxCardsAccessible();
    setObjectName(u"native-inbox-cards"_s);
    setAccessibleName(u"Asset alerts"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and hovering would not show.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a layout ask heightForWidth(), as the height depends on how the texts and buttons wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The tick box's size and look come from the style, as a real one's.
    m_checkShape = new QCheckBox(this);
    // Never shown: it lends its size hint to layOut() and itself to the style in paintCard().
    m_checkShape->hide();
    // The font the caches are measured in; changeEvent() compares with it.
    m_layoutFont = font();
    installNativeInboxCardsAccessible();
}

NativeInboxCards::~NativeInboxCards()
{
    // The interfaces were registered in accessibleFor() and point back to this widget, so they are
    // removed with it.
    for (const unsigned id : std::as_const(m_accessible))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *NativeInboxCards::accessibleFor(const QString &id, Area area, int index)
{
    const QString key = id + u'|' + QString::number(int(area)) + u'|' + QString::number(index);
    // Handing out the kept interface gives an area one identity, which the searches for a child's
    // index rely on when they compare pointers.
    if (const auto found = m_accessible.constFind(key); found != m_accessible.cend())
        return QAccessible::accessibleInterface(*found);
    QAccessibleInterface *made = nativeInboxCardAccessible(this, id, area, index);
    m_accessible.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

// Tells whether a card can be kept with its layouts and image. The tick is left out on purpose: it
// changes no layout, and imageKeyOf() covers it.
bool NativeInboxCards::sameFace(const Card &card, const NativeInboxItem &item, bool pending) const
{
    const NativeInboxItem &was = card.item;
    // Mirrors the condition in cardFor(). An acknowledged alert with two actions has two buttons;
    // once unacknowledging is supported it needs three, and the count below gives the difference
    // away.
    const bool flagged = !item.acknowledged || m_content.unacknowledgeSupported;
    return card.pending == pending && card.selecting == m_content.selecting
        && card.snoozed == snoozedNow(item) && was.read == item.read
        && was.acknowledged == item.acknowledged && was.title == item.title
        && was.assetName == item.assetName && was.occurredAt == item.occurredAt
        && was.body == item.body && sameKinds(was.actions, item.actions)
        && card.buttons.size() == item.actions.size() + (flagged ? 1 : 0);
}

NativeInboxCards::Card NativeInboxCards::cardFor(const NativeInboxItem &item, bool pending,
                                                 const Card *was) const
{
    Card card;
    card.item = item;
    // The text with the date is formatted again only if the asset or the time changed.
    const bool sameMeta
        = was && was->item.assetName == item.assetName && was->item.occurredAt == item.occurredAt;
    card.meta = sameMeta ? was->meta
                         : item.assetName + u" · "_s + nativeInboxOccurredText(item.occurredAt);
    card.snoozed = snoozedNow(item);
    card.pending = pending;
    card.selecting = m_content.selecting;
    for (const NativeHubAction &action : item.actions)
        card.buttons.append(
            {nativeInboxActionLabel(action), actionIcon(action.kind()), false, action.kind()});
    // The flag button has to come last: areaRect() and nameOf() look for it at the end, and the
    // indexes of the actions before it match item.actions.
    if (!item.acknowledged || m_content.unacknowledgeSupported)
        card.buttons.append({item.acknowledged ? u"Unacknowledge"_s : u"Acknowledge"_s,
                             item.acknowledged ? u"undo"_s : u"done_all"_s, true});
    return card;
}

// Entering selection or a read flag changes the layout, not most texts:
// what was measured of them stays.
void NativeInboxCards::keepMeasures(const Card &was, Card &card)
{
    // The read flag sets the title's weight, so the same title measures differently once it is
    // read.
    if (was.item.title == card.item.title && was.item.read == card.item.read)
        card.titleSize = was.titleSize;
    if (was.meta == card.meta)
        card.metaSize = was.metaSize;
    if (was.item.body == card.item.body)
        card.bodySize = was.bodySize;
}

// Swaps in new content in a fixed order: note the focused alert, set the old cards aside by id,
// rebuild the cards and the row index, then drop what was tied to old rows. Only after that may
// anything ask for a position.
void NativeInboxCards::setContent(Content content)
{
    // The focus stays on its alert wherever the alert moved, also while an
    // update keeps its buttons off: they take keys again once it ends.
    const NativeInboxItem *focusedItem = itemAt(m_focus.row);
    const QString focusedId = focusedItem ? focusedItem->id : QString();
    QHash<QString, Card> kept;
    kept.reserve(m_cards.size());
    for (Card &card : m_cards)
        kept.insert(card.item.id, std::move(card));
    // Must happen before the loop, because sameFace() and cardFor() read the new selecting and
    // support flags from m_content.
    m_content = std::move(content);
    m_cards.clear();
    m_cards.reserve(m_content.items.size());
    m_rowOf.clear();
    m_rowOf.reserve(m_content.items.size());
    for (const NativeInboxItem &item : m_content.items) {
        const bool pending = m_content.pendingIds.contains(item.id);
        auto found = kept.find(item.id);
        if (found != kept.end() && sameFace(*found, item, pending)) {
            found->item = item;
            m_cards.append(std::move(*found));
        } else {
            m_cards.append(cardFor(item, pending, found != kept.end() ? &*found : nullptr));
            // A new serial makes the image key differ, so an image kept under the same id is
            // painted again.
            m_cards.last().serial = ++m_serial;
            if (found != kept.end())
                keepMeasures(*found, m_cards.last());
        }
        m_rowOf.insert(item.id, int(m_cards.size() - 1));
    }
    // Images are kept by alert id, so those of alerts that left the list would otherwise stay
    // behind.
    for (auto image = m_images.begin(); image != m_images.end();)
        image = m_rowOf.contains(image.key()) ? std::next(image) : m_images.erase(image);
    // Row count and heights may have changed; this has to precede placeProgressBars(), which asks
    // for card positions.
    m_tops.clear();
    // These name rows of the old list, and the same number may now be another alert.
    m_hovered = m_pressed = {};
    // An alert focused at row 3 that now stands at row 5 keeps the focus there. One that is gone
    // gives -1, and the focus is reset below.
    if (!focusedId.isEmpty())
        m_focus.row = m_rowOf.value(focusedId, -1);
    else if (!areaEnabled(m_focus))
        m_focus = {};
    if (m_focus.row < 0)
        m_focus = {};
    // Needs the new row index and the new tops, so it comes after both.
    placeProgressBars();
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

NativeInboxCards::FocusMark NativeInboxCards::focusMark() const
{
    const NativeInboxItem *item = itemAt(m_focus.row);
    return {m_focus, item ? item->id : QString()};
}

void NativeInboxCards::restoreFocus(const FocusMark &mark)
{
    Hit hit = mark.hit;
    // The row in the mark may be out of date, so it is looked up again by id; area and index are
    // taken as they were.
    hit.row = mark.id.isEmpty() ? -1 : rowOf(mark.id);
    m_focus = hit.row < 0 ? Hit {} : hit;
    setFocus(Qt::OtherFocusReason);
    updateRow(m_focus.row);
}

void NativeInboxCards::showTick(const QString &id)
{
    updateRow(rowOf(id));
    if (!QAccessible::isActive() || rowOf(id) < 0)
        return;
    QAccessible::State checked;
    // The event names the state that changed, not its new value; a reader fetches that from the
    // interface.
    checked.checked = true;
    QAccessibleStateChangeEvent changed(accessibleFor(id, Area::check), checked);
    QAccessible::updateAccessibility(&changed);
}

void NativeInboxCards::setSelectedIds(const QSet<QString> &ids)
{
    // The new set is in place before showTick() runs, so a reader that asks back gets the new
    // tick.
    const QSet<QString> was = std::exchange(m_content.selectedIds, ids);
    // Going from {a, b} to {b, c} updates a, found in the first set, and c, found in the second; b
    // is in both and is left alone.
    for (const QSet<QString> &side : {was, ids}) {
        for (const QString &id : side) {
            if (was.contains(id) != ids.contains(id))
                showTick(id);
        }
    }
}

// Places a card's areas for one width, relative to the card's own top left corner. y moves down
// past the title row, the texts, the buttons and the progress bar. An area that is not shown keeps
// its empty rectangle, which is how painting and hit testing know to pass over it.
NativeInboxCards::Layout NativeInboxCards::layOut(const Card &card, int width) const
{
    Layout layout;
    layout.width = width;
    const int left = kPadding;
    // Held at zero so that a widget narrower than its padding does not give negative widths.
    const int inner = std::max(0, width - 2 * kPadding);
    int y = kPadding;
    const QSize lead = card.selecting ? m_checkShape->sizeHint() : QSize(kLead, kLead);
    // At width 360 the inner width is 328, and without selection the title gets 328 - 24 - 32 - 16
    // = 256.
    const int titleWidth = std::max(0, inner - lead.width() - kOptions - 2 * kRowGap);
    const int titleHeight
        = wrappedHeight(card.titleSize, titleFont(card.item), titleWidth, card.item.title);
    // The tallest of the three sets the row's height and the others are centred in it. Beside a
    // title 60 high, the 24 high icon starts 18 below the row's top.
    const int top = std::max({lead.height(), titleHeight, kOptions});
    layout.lead = QRect(left, y + (top - lead.height()) / 2, lead.width(), lead.height());
    layout.title = QRect(left + lead.width() + kRowGap, y, titleWidth, top);
    layout.options = QRect(left + inner - kOptions, y + (top - kOptions) / 2, kOptions, kOptions);
    y += top + kColumnGap;
    // Places one text over the full inner width and moves y below it, so the order of the calls is
    // the order on the card.
    const auto text = [&](QRect &rect, QSize &unwrapped, const QFont &font, const QString &shown) {
        rect = QRect(left, y, inner, wrappedHeight(unwrapped, font, inner, shown));
        y += rect.height() + kColumnGap;
    };
    text(layout.meta, card.metaSize, smallFont(), card.meta);
    if (!card.item.body.isEmpty())
        text(layout.body, card.bodySize, bodyFont(), card.item.body);
    QSize flagSize;
    if (card.item.acknowledged)
        text(layout.acknowledged, flagSize, smallFont(), u"Acknowledged"_s);
    // Cleared so that the size measured for the other word is not taken for this one.
    flagSize = {};
    if (card.snoozed)
        text(layout.snoozed, flagSize, smallFont(), u"Snoozed"_s);
    // The buttons wrap as a row that is squeezed rather than cut.
    int x = 0;
    int runTop = y;
    int runHeight = 0;
    bool runEmpty = true;
    for (const Button &button : card.buttons) {
        const QSize hint = buttonSize(button);
        // At least 28 wide, but otherwise no wider than the card's inner width.
        const int buttonWidth = std::max(28, std::min(inner, hint.width()));
        // With 328 to fill and buttons 120 wide, the second ends at 248; a third would end at 376
        // and starts a new row. The first button of a row is never moved on, however wide it is.
        if (!runEmpty && x + kButtonGap + buttonWidth > inner) {
            runTop += runHeight + kButtonRunGap;
            x = 0;
            runHeight = 0;
            runEmpty = true;
        }
        x += runEmpty ? 0 : kButtonGap;
        layout.buttons.append(QRect(left + x, runTop, buttonWidth, hint.height()));
        x += buttonWidth;
        runHeight = std::max(runHeight, hint.height());
        runEmpty = false;
    }
    // Without buttons runHeight is 0 and y stays below the last text.
    y = runTop + runHeight;
    if (card.pending) {
        layout.progress = QRect(left, y + kColumnGap, inner, kProgress);
        // bottom() of a QRect is its last row of pixels, so one more is the first row below it.
        y = layout.progress.bottom() + 1;
    }
    layout.height = y + kPadding;
    return layout;
}

QSize NativeInboxCards::buttonSize(const Button &button) const
{
    // A feed has a handful of different buttons.
    const QString key = button.label + u'|' + button.icon;
    auto found = m_buttonSizes.constFind(key);
    // The size depends on the font as well, which is not in the key; changeEvent() therefore
    // clears the whole cache.
    if (found == m_buttonSizes.cend())
        found = m_buttonSizes.insert(
            key, cvButtonSizeHint(font(), {button.label, button.icon, {}, true}));
    return *found;
}

// The reference points into the card's own list. It holds until that card is laid out for a width
// not yet kept, or until the caches or cards are replaced, so it should not be held across such
// calls.
const NativeInboxCards::Layout &NativeInboxCards::layoutOf(int row, int width) const
{
    const Card &card = m_cards.at(row);
    for (const Layout &layout : card.layouts) {
        if (layout.width == width)
            return layout;
    }
    // A layout pass tries a width or two; the newest few are kept.
    QList<Layout> &layouts = card.layouts;
    if (layouts.size() >= kLayoutsKept)
        layouts.removeFirst();
    layouts.append(layOut(card, width));
    return layouts.last();
}

// Gives the top of each card and, as one entry more, the height of the whole list. For cards 100
// and 80 high that is 0, 112 and 192: each card adds its height and a gap of 12, and the gap after
// the last one is taken off.
const QList<int> &NativeInboxCards::tops(int width) const
{
    // A layout pass asks for a few widths in turn.
    for (const auto &[made, tops] : m_tops) {
        if (made == width)
            return tops;
    }
    if (m_tops.size() >= kLayoutsKept)
        m_tops.removeFirst();
    QList<int> tops(m_cards.size() + 1);
    int top = 0;
    for (int row = 0; row < m_cards.size(); ++row) {
        tops[row] = top;
        top += layoutOf(row, width).height + kGap;
    }
    // An empty list has no trailing gap to take off and is 0 high.
    tops[m_cards.size()] = m_cards.isEmpty() ? 0 : top - kGap;
    m_tops.append({width, std::move(tops)});
    return m_tops.last().second;
}

int NativeInboxCards::heightForWidth(int width) const
{
    // Lays out every card at a width not seen before, and is a lookup for one that is kept.
    return tops(width).last();
}

QSize NativeInboxCards::sizeHint() const
{
    // The height follows the width the layout gives: the last one laid out
    // stands in, rather than laying every card out for a guess.
    return {std::max(width(), 2 * kPadding), m_tops.isEmpty() ? 0 : m_tops.last().second.last()};
}

QRect NativeInboxCards::cardRect(int row) const
{
    // Callers pass row -1 for "no card" and rely on getting an empty rectangle back.
    if (row < 0 || row >= m_cards.size())
        return {};
    const QList<int> &top = tops(width());
    return QRect(0, top.at(row), width(), top.at(row + 1) - top.at(row) - kGap);
}

// The one place that turns an area into widget coordinates, used for clicks, repainting, scrolling
// and screen readers. An area that the card does not have gives an empty rectangle, which contains
// no point.
QRect NativeInboxCards::areaRect(int row, Area area, int index) const
{
    const QRect card = cardRect(row);
    if (card.isEmpty())
        return {};
    const Layout &layout = layoutOf(row, width());
    const auto placed = [&card](const QRect &rect) {
        return rect.isEmpty() ? QRect() : rect.translated(card.topLeft());
    };
    const QList<Button> &buttons = m_cards.at(row).buttons;
    switch (area) {
    case Area::card:
        return card;
    case Area::check:
        return m_cards.at(row).selecting ? placed(layout.lead) : QRect();
    case Area::options:
        return placed(layout.options);
    case Area::action:
        // The index counts in the card's buttons. The flag button is refused here, since it is an
        // area of its own.
        return index >= 0 && index < buttons.size() && !buttons.at(index).flag
            ? placed(layout.buttons.at(index))
            : QRect();
    case Area::flag:
        return !buttons.isEmpty() && buttons.last().flag ? placed(layout.buttons.last()) : QRect();
    case Area::none:
        break;
    }
    return {};
}

NativeInboxCards::Hit NativeInboxCards::hitAt(QPoint point) const
{
    const QList<int> &top = tops(width());
    // The last top not below the point gives the row. With tops 0, 112 and 192, y 115 gives row 1.
    // y 105 gives row 0, whose rectangle ends at 99, so the gap counts as no hit; a point above
    // the list gives -1.
    const int row = int(std::upper_bound(top.begin(), top.end(), point.y()) - top.begin()) - 1;
    if (row < 0 || row >= m_cards.size() || !cardRect(row).contains(point))
        return {};
    if (areaRect(row, Area::options).contains(point))
        return {Area::options, row};
    if (areaRect(row, Area::check).contains(point))
        return {Area::check, row};
    if (areaRect(row, Area::flag).contains(point))
        return {Area::flag, row};
    // The flag button's index can be passed too: it yields an empty rectangle and never matches.
    for (int index = 0; index < m_cards.at(row).buttons.size(); ++index) {
        if (areaRect(row, Area::action, index).contains(point))
            return {Area::action, row, index};
    }
    return {Area::card, row};
}

bool NativeInboxCards::tappable(int row) const
{
    // In selection a card can be tapped even while busy or without a stats action. The row must be
    // a valid one.
    return m_content.selecting || (m_cards.at(row).item.statsAction && !m_content.busy);
}

// The common gate for mouse, keys, focus, painting and screen readers, so an area that looks off
// also acts as off.
bool NativeInboxCards::areaEnabled(const Hit &hit) const
{
    if (hit.row < 0 || hit.row >= m_cards.size())
        return false;
    const NativeInboxItem &item = m_cards.at(hit.row).item;
    switch (hit.area) {
    case Area::card:
        return tappable(hit.row);
    case Area::check:
        // Ticking depends on the bulk run and not on busy, unlike the buttons below.
        return m_content.selecting && !m_content.bulkRunning;
    case Area::options:
    case Area::action:
        return !m_content.busy;
    case Area::flag:
        // Acknowledging and its reverse are supported separately, and the alert's present state
        // decides which one matters.
        return !m_content.busy
            && (item.acknowledged ? m_content.unacknowledgeSupported
                                  : m_content.acknowledgeSupported);
    case Area::none:
        break;
    }
    return false;
}

QString NativeInboxCards::nameOf(const Hit &hit) const
{
    if (hit.row < 0 || hit.row >= m_cards.size())
        return {};
    const Card &card = m_cards.at(hit.row);
    switch (hit.area) {
    case Area::card:
        return card.item.title;
    case Area::check:
        return u"Select "_s + card.item.title + u" · "_s + card.item.assetName;
    case Area::options:
        return u"Notification options"_s;
    case Area::action:
        // value() answers an index out of range with an empty button, and so with an empty name.
        return card.buttons.value(hit.index).label;
    case Area::flag:
        return card.buttons.isEmpty() ? QString() : card.buttons.last().label;
    case Area::none:
        break;
    }
    return {};
}

// Lists the parts inside a card, without the card itself, in the order in which screen readers
// number them and Tab visits them. Areas that are off are included.
QList<NativeInboxCards::Hit> NativeInboxCards::areasOf(int row) const
{
    if (row < 0 || row >= m_cards.size())
        return {};
    QList<Hit> areas;
    if (m_cards.at(row).selecting)
        areas.append({Area::check, row});
    areas.append({Area::options, row});
    const QList<Button> &buttons = m_cards.at(row).buttons;
    for (int index = 0; index < buttons.size(); ++index)
        areas.append(buttons.at(index).flag ? Hit {Area::flag, row}
                                            : Hit {Area::action, row, index});
    return areas;
}

QList<NativeInboxCards::Hit> NativeInboxCards::focusableAreas() const
{
    // The options buttons stay out of the Tab chain, as icon buttons do.
    QList<Hit> areas;
    for (int row = 0; row < m_cards.size(); ++row) {
        QList<Hit> candidates = areasOf(row);
        // The card goes before its parts. In selection, with nothing busy and acknowledging
        // supported, a new alert with two actions gives card, tick box, both actions and then the
        // flag button.
        candidates.prepend({Area::card, row});
        for (const Hit &hit : candidates) {
            if (hit.area != Area::options && areaEnabled(hit))
                areas.append(hit);
        }
    }
    return areas;
}

const NativeInboxItem *NativeInboxCards::itemAt(int row) const
{
    // The pointer leads into m_cards and is good only until the next setContent().
    return row >= 0 && row < m_cards.size() ? &m_cards.at(row).item : nullptr;
}

void NativeInboxCards::activate(const Hit &hit)
{
    // Callers may pass a Hit that is off or names no row; it ends here before the row is used.
    if (!areaEnabled(hit))
        return;
    const Card &card = m_cards.at(hit.row);
    // The action may change what the cards show: keep what it needs.
    const QString id = card.item.id;
    switch (hit.area) {
    case Area::card:
        if (m_actions.tap)
            m_actions.tap(id);
        return;
    case Area::check:
        if (m_actions.check)
            m_actions.check(id, !m_content.selectedIds.contains(id));
        return;
    case Area::options:
        // bottomLeft() still lies inside the button, so one pixel further down is the point just
        // below it.
        if (m_actions.options)
            m_actions.options(
                id, mapToGlobal(areaRect(hit.row, Area::options).bottomLeft() + QPoint(0, 1)));
        return;
    case Area::action:
        if (m_actions.open)
            m_actions.open(id, card.buttons.at(hit.index).kind);
        return;
    case Area::flag:
        if (m_actions.flag)
            m_actions.flag(id,
                           card.item.acknowledged ? NativeInboxMutation::unacknowledge
                                                  : NativeInboxMutation::acknowledge);
        return;
    case Area::none:
        return;
    }
}

NativeInboxCards::ImageKey NativeInboxCards::imageKeyOf(int row) const
{
    // Hover, press and focus count only if they are on this row. Moving the pointer from row 2 to
    // row 3 thus changes the keys of these two, and the other cards keep their images.
    const auto own = [row](const Hit &hit) { return hit.row == row ? hit : Hit {}; };
    return {m_cards.at(row).serial,
            width(),
            m_content.selectedIds.contains(m_cards.at(row).item.id),
            m_content.busy,
            m_content.bulkRunning,
            m_content.acknowledgeSupported,
            m_content.unacknowledgeSupported,
            own(m_hovered),
            own(m_pressed),
            own(hasFocus() ? m_focus : Hit {})};
}

// Looks after what all images share and their keys leave out. It has to run before imageOf(),
// which sizes images by the ratio stored here.
void NativeInboxCards::dropImagesIfStale()
{
    // Doubling leaves the lowest digit for glass, so each pair has its own number: theme 1 gives 2
    // without glass and 3 with it.
    const int theme = int(CV::of(this)) * 2 + (CV::glassIsRenderable(this) ? 1 : 0);
    const qreal ratio = devicePixelRatioF();
    if (theme == m_imageTheme && ratio == m_imageRatio && palette() == m_imagePalette)
        return;
    m_images.clear();
    m_imageTheme = theme;
    m_imageRatio = ratio;
    m_imagePalette = palette();
}

const QImage &NativeInboxCards::imageOf(int row)
{
    const ImageKey key = imageKeyOf(row);
    // Creates an empty entry for a new id; the null image then fails the test below and is
    // painted.
    Image &kept = m_images[m_cards.at(row).item.id];
    if (kept.key == key && !kept.image.isNull())
        return kept.image;
    const Layout &layout = layoutOf(row, width());
    // The image is in device pixels: a card of 360 by 200 at ratio 1.5 takes 540 by 300. Setting
    // the ratio below lets paintCard() go on in layout units.
    const QSize size = QSize(layout.width, layout.height) * m_imageRatio;
    if (kept.image.size() != size)
        kept.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    kept.image.setDevicePixelRatio(m_imageRatio);
    // Needed for a new image, whose pixels are not initialised, as well as for a reused one that
    // still shows the old card.
    kept.image.fill(Qt::transparent);
    kept.key = key;
    QPainter painter(&kept.image);
    const bool frosted = CV::glassIsRenderable(this) && CV::glassBlurEnabled(this);
    // Under frosted glass paintEvent() has already drawn the shadow beneath the backdrop, so it
    // must not be drawn twice.
    paintCard(painter, row, layout, key, !frosted);
    return kept.image;
}

// Draws one card with its corner at 0, 0. Hover, press, focus and tick are read from the key and
// not from the members, so the image agrees with the key it is kept under.
void NativeInboxCards::paintCard(QPainter &painter, int row, const Layout &layout,
                                 const ImageKey &key, bool shadow)
{
    const Card &card = m_cards.at(row);
    const NativeInboxItem &item = card.item;
    const CVTokens tokens = CV::tokens(this);
    const QRectF bounds(0, 0, layout.width, layout.height);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    if (shadow && tokens.cardShadow.shadow)
        detail::paintBoxShadow(painter, bounds, kRadius, *tokens.cardShadow.shadow);
    painter.fillPath(shape, tokens.cardColour);
    // Hovering any part of the card lights it, while press and focus count only on the card
    // itself, as a button shows its own.
    const bool cardActive = key.pressed.area == Area::card || key.hovered.row == row
        || key.focused.area == Area::card;
    if (tappable(row) && cardActive) {
        // The ink of a tap: a veil of the ink colour within the rounded shape.
        QColor ink = tokens.ink;
        ink.setAlphaF(key.pressed.area == Area::card ? 0.12f : 0.05f);
        painter.fillPath(shape, ink);
    }
    if (CV::glassIsRenderable(this)) {
        painter.setPen(QPen(tokens.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5,
                                kRadius - 0.5);
    }

    if (card.selecting) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = layout.lead;
        // initFrom() copies the focus and hover of the whole widget. Left in, they would show on
        // the tick box of every card, so they are cleared and set below for this box alone.
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        option.state |= key.checked ? QStyle::State_On : QStyle::State_Off;
        const Hit check {Area::check, row};
        if (!areaEnabled(check))
            option.state &= ~QStyle::State_Enabled;
        if (key.hovered == check)
            option.state |= QStyle::State_MouseOver;
        if (key.pressed == check)
            option.state |= QStyle::State_Sunken;
        if (key.focused == check)
            option.state |= QStyle::State_HasFocus;
        style()->drawControl(QStyle::CE_CheckBox, &option, &painter, m_checkShape);
    } else {
        painter.setFont(cvIconFont(20));
        painter.setPen(item.read ? tokens.ink : tokens.accent);
        painter.drawText(layout.lead, Qt::AlignLeft | Qt::AlignVCenter,
                         item.read ? u"notifications_none"_s : u"notifications_active"_s);
    }
    const auto text = [&painter](const QRect &rect, const QFont &font, const QColor &colour,
                                 const QString &shown) {
        // layOut() leaves the rectangle empty for a text that is not shown, such as "Snoozed" on
        // an alert that is not snoozed.
        if (rect.isEmpty())
            return;
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(rect, kTextFlags, shown);
    };
    text(layout.title, titleFont(item), tokens.heading.colour, item.title);
    const Hit options {Area::options, row};
    paintCVIconButton(painter, layout.options, u"more_vert"_s, tokens.ink, 20, areaEnabled(options),
                      key.hovered == options, key.pressed == options);
    text(layout.meta, smallFont(), tokens.small.colour, card.meta);
    text(layout.body, bodyFont(), tokens.body.colour, item.body);
    text(layout.acknowledged, smallFont(), tokens.small.colour, u"Acknowledged"_s);
    text(layout.snoozed, smallFont(), tokens.small.colour, u"Snoozed"_s);
    const QColor flagColour = nativeNotificationAccent(this);
    for (int index = 0; index < card.buttons.size(); ++index) {
        const Button &button = card.buttons.at(index);
        // Has to match the Hits that hitAt() makes, or hover and press would show on no button.
        const Hit hit = button.flag ? Hit {Area::flag, row} : Hit {Area::action, row, index};
        CVButtonLook look {button.label,
                           button.icon,
                           button.flag ? std::optional<QColor>(flagColour) : std::nullopt,
                           true,
                           areaEnabled(hit),
                           key.pressed == hit,
                           key.hovered == hit,
                           key.focused == hit};
        paintCVButton(painter, layout.buttons.at(index), font(), this, look);
    }
}

void NativeInboxCards::paintEvent(QPaintEvent *event)
{
    dropImagesIfStale();
    QPainter painter(this);
    const QRect exposed = event->rect();
    const QList<int> &top = tops(width());
    // Starts with the card at or above the exposed top instead of walking the whole list. If the
    // top lies in a gap, that card is passed over by the test in the loop.
    const int first = std::max(
        0, int(std::upper_bound(top.begin(), top.end(), exposed.top()) - top.begin()) - 1);
    const CVTokens tokens = CV::tokens(this);
    const bool frosted = CV::glassIsRenderable(this) && CV::glassBlurEnabled(this);
    for (int row = first; row < m_cards.size() && top.at(row) <= exposed.bottom(); ++row) {
        const QRect card = cardRect(row);
        if (!card.intersects(exposed))
            continue;
        if (frosted) {
            // What lies behind a frosted card moves with it: drawn afresh.
            painter.save();
            painter.setClipRect(card);
            if (tokens.cardShadow.shadow)
                detail::paintBoxShadow(painter, card, kRadius, *tokens.cardShadow.shadow);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(card), kRadius, kRadius);
            detail::paintFrostedBackdrop(painter, this, shape);
            painter.restore();
        }
        painter.drawImage(card.topLeft(), imageOf(row));
    }
    // Only the cards in view keep their images.
    const QRect shown = visibleRegion().boundingRect();
    for (auto image = m_images.begin(); image != m_images.end();) {
        // An id no longer in the list gives an empty rectangle, which meets nothing, so its image
        // goes as well.
        const QRect card = cardRect(rowOf(image.key()));
        image = card.intersects(shown) ? std::next(image) : m_images.erase(image);
    }
}

void NativeInboxCards::updateRow(int row)
{
    const QRect card = cardRect(row);
    // Row -1 ends here, so callers can pass the row of an empty Hit unchecked.
    if (!card.isEmpty())
        update(card);
}

void NativeInboxCards::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bars are real child widgets and do not move with the painted cards; a new width wraps
    // texts anew and shifts their places.
    placeProgressBars();
}

void NativeInboxCards::changeEvent(QEvent *event)
{
    // Moving to the next page passes through no parent, and so through the
    // application's font and palette: what was measured in the same font
    // stays.
    const bool fontChanged = event->type() == QEvent::FontChange && font() != m_layoutFont;
    if (fontChanged || event->type() == QEvent::StyleChange) {
        m_layoutFont = font();
        for (Card &card : m_cards) {
            // Layouts, text sizes, button sizes, tops and images all rest on the font and the
            // style, so they go together. Tops kept alone would still add up the old heights.
            card.layouts.clear();
            card.titleSize = card.metaSize = card.bodySize = {};
        }
        m_buttonSizes.clear();
        m_tops.clear();
        m_images.clear();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

// Keeps one busy bar per pending alert in view of the list, laid over the slot that layOut()
// leaves at the card's foot. Bars whose alert is finished or gone are deleted first, the others
// are created or moved.
void NativeInboxCards::placeProgressBars()
{
    for (auto bar = m_progress.begin(); bar != m_progress.end();) {
        if (m_content.pendingIds.contains(bar.key()) && rowOf(bar.key()) >= 0) {
            ++bar;
            continue;
        }
        // The pointer may already be null, which delete accepts.
        delete bar->data();
        bar = m_progress.erase(bar);
    }
    for (const QString &id : m_content.pendingIds) {
        const int row = rowOf(id);
        if (row < 0)
            continue;
        QPointer<QProgressBar> &bar = m_progress[id];
        // True for a new entry and for one whose bar has been destroyed.
        if (!bar) {
            bar = new QProgressBar(this);
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->show();
        }
        const QRect card = cardRect(row);
        bar->setGeometry(layoutOf(row, width()).progress.translated(card.topLeft()));
    }
}

void NativeInboxCards::setHovered(const Hit &hit)
{
    if (hit == m_hovered)
        return;
    const Hit was = std::exchange(m_hovered, hit);
    updateRow(was.row);
    // Within one card a single update is enough, as it covers the whole card.
    if (hit.row != was.row)
        updateRow(hit.row);
    // The area is tested before tappable(), which needs a valid row; an empty Hit never gets
    // there.
    const bool pointing = hit.area == Area::options || hit.area == Area::action
        || hit.area == Area::flag || (hit.area == Area::card && tappable(hit.row));
    setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool NativeInboxCards::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        // The rectangle passed on makes the tip vanish once the pointer leaves the button;
        // elsewhere a tip still showing is taken down.
        if (hit.area == Area::options)
            QToolTip::showText(help->globalPos(), nameOf(hit), this, areaRect(hit.row, hit.area));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// A press on an area that is off lands on the card, as it would reach a
// card under a disabled button.
void NativeInboxCards::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    Hit hit = hitAt(event->position().toPoint());
    if (!areaEnabled(hit))
        hit = {Area::card, hit.row};
    // The card may be off too, and a point between cards has no row; in both cases nothing is
    // pressed.
    if (!areaEnabled(hit))
        return;
    m_pressed = hit;
    // A press on the card or its options button leaves the focused area where it was.
    if (hit.area == Area::action || hit.area == Area::flag || hit.area == Area::check)
        setFocusedArea(hit);
    updateRow(hit.row);
}

void NativeInboxCards::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressed.area == Area::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before activate(), because the callback may replace the content and with it the
    // meaning of the row.
    const Hit pressed = std::exchange(m_pressed, {});
    updateRow(pressed.row);
    Hit hit = hitAt(event->position().toPoint());
    if (!areaEnabled(hit))
        hit = {Area::card, hit.row};
    // Both ends go through the same fallback to the card, so they compare fairly. Pressing one
    // button and letting go on another does nothing.
    if (hit == pressed)
        activate(hit);
}

void NativeInboxCards::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(hitAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void NativeInboxCards::leaveEvent(QEvent *event)
{
    // No move event arrives once the pointer is outside, so the last hover would otherwise stay
    // lit.
    setHovered({});
    QWidget::leaveEvent(event);
}

void NativeInboxCards::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Space works on any focused area, Enter only on a card. Other keys go to QWidget, which
    // leaves them to the parent.
    if (areaEnabled(m_focus) && (key == Qt::Key_Space || (enter && m_focus.area == Area::card))) {
        activate(m_focus);
        return;
    }
    QWidget::keyPressEvent(event);
}

void NativeInboxCards::focusInEvent(QFocusEvent *event)
{
    const QList<Hit> areas = focusableAreas();
    // Tab enters at the first area and Shift+Tab at the last. For other reasons, such as a return
    // to the window, the focus stays on the area it had.
    if (event->reason() == Qt::TabFocusReason && !areas.isEmpty())
        setFocusedArea(areas.first());
    else if (event->reason() == Qt::BacktabFocusReason && !areas.isEmpty())
        setFocusedArea(areas.last());
    updateRow(m_focus.row);
    // The scroll area shows the list's top once focus has landed: the area
    // is revealed after it.
    QTimer::singleShot(0, this, [this] { reveal(m_focus); });
    QWidget::focusInEvent(event);
}

void NativeInboxCards::focusOutEvent(QFocusEvent *event)
{
    // Comes before the reset below, which forgets the row that has to lose its focus mark.
    updateRow(m_focus.row);
    // Tabbing away ends the walk through the areas; a popup or another window only interrupts it,
    // so the area is kept.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_focus = {};
    QWidget::focusOutEvent(event);
}

// Walks the areas as if they were widgets in the Tab chain. With five areas, Tab on index 4 leads
// to 5, which is out of range, so QWidget moves the focus out of the list. The same happens if the
// focused area is not in the list.
bool NativeInboxCards::focusNextPrevChild(bool next)
{
    const QList<Hit> areas = focusableAreas();
    const qsizetype at = areas.indexOf(m_focus);
    const qsizetype to = at < 0 ? -1 : at + (next ? 1 : -1);
    if (to < 0 || to >= areas.size())
        return QWidget::focusNextPrevChild(next);
    setFocusedArea(areas.at(to));
    reveal(m_focus);
    return true;
}

void NativeInboxCards::setFocusedArea(const Hit &hit)
{
    const Hit was = std::exchange(m_focus, hit);
    updateRow(was.row);
    updateRow(hit.row);
    const NativeInboxItem *item = itemAt(hit.row);
    // Screen readers hear of the area only while the list has the focus, since m_focus may also be
    // set without it.
    if (!item || !hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent focused(accessibleFor(item->id, hit.area, hit.index), QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
}

void NativeInboxCards::reveal(const Hit &hit)
{
    const QRect shown = areaRect(hit.row, hit.area, hit.index);
    if (shown.isEmpty() || !hasFocus())
        return;
    for (QWidget *at = parentWidget(); at; at = at->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(at);
        // Goes up to the nearest scroll area that has content, and does nothing if there is none.
        if (!scroll || !scroll->widget())
            continue;
        const QPoint centre = mapTo(scroll->widget(), shown.center());
        // The margins reach from the centre past the area's edges by the padding. A button 100 by
        // 32 asks for 66 to the sides and 32 above and below.
        scroll->ensureVisible(centre.x(), centre.y(), shown.width() / 2 + kPadding,
                              shown.height() / 2 + kPadding);
        return;
    }
}
