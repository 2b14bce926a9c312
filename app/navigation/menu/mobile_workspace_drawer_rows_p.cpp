/*
 * Turns the drawer's rows into a flat list model and paints them. The model keeps no rows of its
 * own: it looks each one up in the shared drawer state by way of the state's list of visible
 * indexes, and caches only heights. The delegate takes size hints from that cache, which is filled
 * by the delegate's own static measuring code, so measuring and painting have to use the same
 * fonts, insets and line breaks. The palette and the chevrons' turning progress are public model
 * fields that the paint functions read. When the state rebuilds its rows, the cached heights must
 * be dropped before they are used again.
 */
#include "app/navigation/menu/mobile_workspace_drawer_rows_p.h"

#include "app/widgets/cv.h"

#include "app/navigation/package_accent.h"
#include "app/navigation/page_icon.h"
#include "app/widgets/cv_icon.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// Pixel sizes used by both heightOf() and the paint functions. The fixed heights leave no room for
// a second line of text, so those rows cut their text with an ellipsis; only link rows grow with
// their content.
constexpr int kInset = 8;
constexpr int kHeaderHeight = 44;
constexpr int kSeparatorSpace = 9;
constexpr int kTile = 30;
constexpr int kRowPadding = 7;
constexpr int kGap = 10;
constexpr int kAppHeight = 42;
constexpr int kExpandButton = 28;
constexpr int kSectionHeight = 26;
constexpr int kSubpageHeight = 32;
constexpr int kSubIndent = 42;
constexpr int kBadgeHeight = 18;
constexpr qreal kTitleSize = 13;
constexpr qreal kCaptionSize = 11.5;

// Sizes are rounded to whole pixels, so a size of 11.5 gives a 12 pixel font and 10.5 gives 11. A
// letter spacing of 0 leaves the font's own spacing alone.
QFont fontOf(qreal pixelSize, int weight, qreal letterSpacing = 0)
{
    QFont font;
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// Overview entries are as heavy as the active one. The weight changes where lines break, so
// measuring and painting must pass the same two flags.
QFont titleFont(bool strong, bool overview = false)
{
    return fontOf(kTitleSize, strong || overview ? 600 : 500);
}

QFont captionFont()
{
    return fontOf(kCaptionSize, 400);
}

QFont badgeFont()
{
    return fontOf(11, 600);
}

// `text` broken into at most `maxLines` lines of `width`, the last one cut
// with an ellipsis when the text goes on.
QStringList linesOf(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        // Lines are made one at a time until the layout runs out of text or the line limit is
        // reached.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just what would fit before the
        // next break, so that elidedText() can tell whether something is cut off. With a limit of
        // 2, the first line wraps as usual and the second holds the whole rest, shortened to the
        // width. simplified() turns line breaks inside the rest into spaces.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// The step from one line to the next. Both heightOf() and paintLink() multiply or advance by it,
// which keeps the measured height equal to the painted one.
qreal lineHeightOf(const QFont &font)
{
    return QFontMetricsF(font).lineSpacing();
}

// The text's width plus 6 pixels of padding on either side, or 0 without a badge. Callers that
// reserve room add a further 6 pixels of gap themselves.
int badgeWidth(const std::optional<QString> &badge)
{
    if (!badge)
        return 0;
    return qCeil(QFontMetricsF(badgeFont()).horizontalAdvance(*badge)) + 12;
}

// The part of a row that fills and hit areas use. The pixel left free at the top and bottom keeps
// the fills of neighbouring rows 2 pixels apart, and heightOf() adds those 2 pixels back for link
// rows.
QRect rowBox(const QRect &rect)
{
    return rect.adjusted(kInset, 1, -kInset, -1);
}

// Where a link's title and caption go: right of the tile and left of the badge, if there is one. A
// row 300 wide has a box from 8 to 291, so without a badge the text runs from 55 to 284 and is 230
// wide. The width never drops below 20, so line breaking still has something to work with in a
// very narrow list.
QRect linkTextRect(const QRect &box, const std::optional<QString> &badge)
{
    const int left = box.left() + kRowPadding + kTile + kGap;
    const int right = box.right() - kRowPadding - (badge ? badgeWidth(badge) + 6 : 0);
    return QRect(left, box.top() + kRowPadding, std::max(20, right - left + 1),
                 box.height() - 2 * kRowPadding);
}

void paintActive(QPainter &painter, const QRect &box, const QColor &fill, const QColor &marker)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(box), 8, 8);
    painter.setBrush(marker);
    painter.drawRoundedRect(QRectF(box.left(), box.top() + 4, 3, box.height() - 8), 1.5, 1.5);
}

void paintHover(QPainter &painter, const QRect &box, const QColor &hover)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(hover);
    painter.drawRoundedRect(QRectF(box), 8, 8);
}

// The pill ends at the same right padding that the text rectangles reserve for it, which leaves
// the 6 pixel gap between text and badge. Changing the position here means changing linkTextRect()
// and paintSubpage() too.
void paintBadge(QPainter &painter, const QRect &box, int centreY,
                const std::optional<QString> &badge)
{
    if (!badge)
        return;
    const int width = badgeWidth(badge);
    const QRectF pill(box.right() - kRowPadding - width + 1, centreY - kBadgeHeight / 2.0, width,
                      kBadgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DrawerPalette::badgeFill());
    painter.drawRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    painter.setFont(badgeFont());
    painter.setPen(DrawerPalette::badgeText());
    painter.drawText(pill, Qt::AlignCenter, *badge);
}

void paintTile(QPainter &painter, const QRectF &tile, const QString &icon,
               const PackageAccent &accent)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent.tint);
    painter.drawRoundedRect(tile, 8, 8);
    paintCVIcon(painter, tile, pageIcon(icon), accent.foreground, 18);
}

} // namespace

// Only a reference to the state is kept, so the state has to outlive the model.
DrawerRowsModel::DrawerRowsModel(const MobileWorkspaceDrawerState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{ }

// Rows are read live from the state, so views hold outdated indexes from the moment the state
// changes until this runs. The cached heights stay, since showing or hiding rows does not alter
// them.
void DrawerRowsModel::reset()
{
    beginResetModel();
    endResetModel();
}

// Heights are stored under the address of a row in the state. Once the state has rebuilt its
// lists, a new row can sit at an old address and would be given the old row's height.
void DrawerRowsModel::resetHeights()
{
    m_heights.clear();
}

// Goes through two indexes: with visible rows {0, 3}, list row 1 is the state's row 3. The list
// row must be within rowCount().
const MobileWorkspaceDrawerRow &DrawerRowsModel::rowAt(int listRow) const
{
    return m_state.rows().at(m_state.visibleRows().at(listRow));
}

int DrawerRowsModel::rowHeight(int listRow, int width) const
{
    // The cache holds heights for one width at a time, as a link's text breaks differently at
    // another width. Asking for alternating widths would therefore measure everything again each
    // time.
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    const MobileWorkspaceDrawerRow &row = rowAt(listRow);
    auto found = m_heights.constFind(&row);
    if (found == m_heights.cend())
        found = m_heights.insert(&row, DrawerRowDelegate::heightOf(row, width));
    return *found;
}

// Adds up the same cached heights that sizeHint() returns, so the total agrees with what the list
// lays out.
int DrawerRowsModel::contentHeight(int width) const
{
    int height = 0;
    for (int i = 0; i < rowCount(); ++i)
        height += rowHeight(i, width);
    return height;
}

// What assistive technology is told beyond the row's text. Headers and apps report whether they
// are open and return before the last line, so an active app is not announced as the current page;
// links and sub-pages are.
QString DrawerRowsModel::accessibleDescription(const MobileWorkspaceDrawerRow &row) const
{
    switch (row.kind) {
    case MobileWorkspaceDrawerRow::Kind::groupHeader:
        return m_state.groupExpanded(row.id) ? u"Heading, expanded"_s : u"Heading, collapsed"_s;
    case MobileWorkspaceDrawerRow::Kind::app:
        return m_state.appExpanded(row.id) ? u"Expanded"_s : u"Collapsed"_s;
    case MobileWorkspaceDrawerRow::Kind::sectionHeading:
        return u"Heading"_s;
    case MobileWorkspaceDrawerRow::Kind::link:
    case MobileWorkspaceDrawerRow::Kind::subpage:
        break;
    }
    return row.active ? u"Current page"_s : QString();
}

// A flat list: a valid parent has no children.
int DrawerRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_state.visibleRows().size());
}

QVariant DrawerRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const MobileWorkspaceDrawerRow &row = rowAt(index.row());
    if (role == Qt::AccessibleDescriptionRole)
        return accessibleDescription(row);
    // Painting reads the row itself, so the model only hands out text, the same for display and
    // for accessibility.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (row.kind) {
    case MobileWorkspaceDrawerRow::Kind::groupHeader:
    case MobileWorkspaceDrawerRow::Kind::sectionHeading:
    case MobileWorkspaceDrawerRow::Kind::app:
        return row.label;
    case MobileWorkspaceDrawerRow::Kind::link:
    case MobileWorkspaceDrawerRow::Kind::subpage:
        break;
    }
    // Links and sub-pages are named by their page; the state fills in a label only for the other
    // kinds.
    return row.page.title;
}

// The view becomes the parent and so deletes the delegate. The model and the state are only
// referred to and must stay alive as long as the view paints.
DrawerRowDelegate::DrawerRowDelegate(DrawerRowsModel *model,
                                     const MobileWorkspaceDrawerState &state, QListView *view)
    : QStyledItemDelegate(view)
    , m_model(model)
    , m_state(state)
    , m_view(view)
{ }

// Takes the whole row's rectangle, not the inset box. For a row 300 by 42 at the origin the box
// runs from 8 to 291, which puts the button at x 260 and y 7. paintApp() and helpEvent() both use
// it, so the chevron and the area that reacts to the pointer stay together.
QRect DrawerRowDelegate::expandButton(const QRect &rowRect)
{
    const QRect box = rowBox(rowRect);
    return {box.right() - 4 - kExpandButton + 1, box.top() + (box.height() - kExpandButton) / 2,
            kExpandButton, kExpandButton};
}

int DrawerRowDelegate::heightOf(const MobileWorkspaceDrawerRow &row, int width)
{
    switch (row.kind) {
    case MobileWorkspaceDrawerRow::Kind::groupHeader:
        return kHeaderHeight + (row.separatorAbove ? kSeparatorSpace : 0);
    case MobileWorkspaceDrawerRow::Kind::app:
        return kAppHeight;
    case MobileWorkspaceDrawerRow::Kind::sectionHeading:
        return kSectionHeight;
    case MobileWorkspaceDrawerRow::Kind::subpage:
        return kSubpageHeight;
    case MobileWorkspaceDrawerRow::Kind::link:
        break;
    }
    // Only the width of this rectangle matters; the height of 100 is a placeholder.
    const QRect box = rowBox(QRect(0, 0, width, 100));
    const int textWidth = linkTextRect(box, row.page.badge).width();
    // Uses the fonts, the width and the two-line limit of paintLink(). If either side changes
    // alone, text is cut off or leaves a gap.
    qreal text = linesOf(row.page.title, titleFont(row.active, row.overview), textWidth, 2).size()
        * lineHeightOf(titleFont(row.active, row.overview));
    if (!row.caption.isEmpty())
        text += 1
            + linesOf(row.caption, captionFont(), textWidth, 2).size()
                * lineHeightOf(captionFont());
    // The tile sets the smallest height: text of up to 30 pixels gives 30 + 14 + 2 = 46. Text 50
    // pixels high gives 66.
    return std::max(kTile, qCeil(text)) + 2 * kRowPadding + 2;
}

QSize DrawerRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The viewport's width leaves out a visible scroll bar, so links are measured at the width
    // they are painted in.
    const int width = m_view->viewport()->width();
    return {width, m_model->rowHeight(index.row(), width)};
}

void DrawerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const MobileWorkspaceDrawerRow &row = m_model->rowAt(index.row());
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // The row painters change pen, brush, font and render hints freely; saving here and restoring
    // at the end keeps that from leaking into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (row.kind) {
    case MobileWorkspaceDrawerRow::Kind::groupHeader:
        paintHeader(*painter, option.rect, row, hovered);
        break;
    case MobileWorkspaceDrawerRow::Kind::link:
        paintLink(*painter, option.rect, row, hovered);
        break;
    case MobileWorkspaceDrawerRow::Kind::app:
        paintApp(*painter, option.rect, row, hovered);
        break;
    case MobileWorkspaceDrawerRow::Kind::sectionHeading:
        paintSection(*painter, option.rect, row);
        break;
    case MobileWorkspaceDrawerRow::Kind::subpage:
        paintSubpage(*painter, option.rect, row, hovered);
        break;
    }
    // Drawn last so that no fill covers it, and only while the list itself has the keyboard focus.
    if (option.state.testFlag(QStyle::State_HasFocus) && m_view->hasFocus()) {
        painter->setPen(QPen(m_model->palette.fieldOutlineFocused, 1.5));
        painter->setBrush(Qt::NoBrush);
        // Moving in by 0.75, half the pen's width, keeps the whole stroke inside the box.
        painter->drawRoundedRect(QRectF(rowBox(option.rect)).adjusted(0.75, 0.75, -0.75, -0.75), 8,
                                 8);
    }
    painter->restore();
}

bool DrawerRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const MobileWorkspaceDrawerRow &row = m_model->rowAt(index.row());
    if (row.kind != MobileWorkspaceDrawerRow::Kind::app
        || !expandButton(option.rect).contains(event->pos())) {
        // Away from an expand button, a tip that is still showing is taken down. Returning true
        // marks the event as handled.
        QToolTip::hideText();
        return true;
    }
    const QString tip = (m_state.appExpanded(row.id) ? u"Collapse "_s : u"Expand "_s) + row.label;
    // App names come from the platform: plain text, never markup.
    QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(tip), view);
    return true;
}

// The glyph is picked by the number of turns: 2 takes the one that points down and turns it upside
// down, anything else takes the one that points right.
void DrawerRowDelegate::paintChevron(QPainter &painter, const QRectF &rect, const QString &id,
                                     bool expanded, int quarterTurns, const QColor &colour) const
{
    // Headers point down when closed, apps right.
    const QString glyph = quarterTurns == 2 ? u"expand_more"_s : u"chevron_right"_s;
    qreal progress = expanded ? 1 : 0;
    // The stored value counts towards the state now shown, so it has to be reversed for a closing
    // chevron. An app that has just been collapsed, with 0.25 stored, is drawn at 0.75 of its
    // turn, which is 67.5 degrees. Without an entry the chevron rests at 0 or 1.
    if (const auto found = m_model->turning.constFind(id); found != m_model->turning.cend())
        progress = expanded ? *found : 1 - *found;
    painter.save();
    // The origin moves to the middle of the glyph, and the rectangle is shifted back by the same
    // amount, so the glyph turns on the spot instead of swinging round the row's corner.
    painter.translate(rect.center());
    painter.rotate(90.0 * quarterTurns * progress);
    paintCVIcon(painter, rect.translated(-rect.center()), glyph, colour, 20);
    painter.restore();
}

void DrawerRowDelegate::paintHeader(QPainter &painter, const QRect &rect,
                                    const MobileWorkspaceDrawerRow &row, bool hovered) const
{
    const DrawerPalette &palette = m_model->palette;
    QRect box = rowBox(rect);
    if (row.separatorAbove) {
        painter.fillRect(QRectF(rect.left(), rect.top() + 4, rect.width(), 1), palette.separator);
        // Takes off the extra height that heightOf() added for the separator. What follows is laid
        // out in the same 42 pixel box as in a header without one, and the hover fill stays clear
        // of the line.
        box.setTop(box.top() + kSeparatorSpace);
    }
    if (hovered)
        paintHover(painter, box, palette.hover);
    const PackageAccent accent = PackageAccent::forKey(row.accentKey, palette.dark);
    const QRectF marker(box.left() + 8, box.center().y() - 7, 14, 14);
    if (row.favourites) {
        paintCVIcon(painter, marker.adjusted(-2, -2, 2, 2), u"star"_s, accent.foreground, 17);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent.tint);
        painter.drawEllipse(marker);
        painter.setBrush(accent.foreground);
        painter.drawEllipse(marker.adjusted(3, 3, -3, -3));
    }
    const bool expanded = m_state.groupExpanded(row.id);
    const QRectF chevron(box.right() - 4 - 24, box.center().y() - 12, 24, 24);
    paintChevron(painter, chevron, row.id, expanded, 2, palette.secondaryText);

    const QFont labelFont = fontOf(12.5, 600, 0.2);
    const QFont countFont = fontOf(11.5, 400);
    const qreal left = marker.right() + 10;
    qreal available = chevron.left() - 6 - left;
    // The count stands in for the hidden rows, so an open group does not show it.
    const QString count = expanded ? QString() : row.count;
    const qreal countWidth
        = count.isEmpty() ? 0 : QFontMetricsF(countFont).horizontalAdvance(count) + 8;
    // The label gives way first: it is shortened until the count and its 8 pixel gap fit, and the
    // count itself is never cut.
    const QString label
        = QFontMetricsF(labelFont).elidedText(row.label, Qt::ElideRight, available - countWidth);
    painter.setFont(labelFont);
    painter.setPen(palette.secondaryText);
    const QRectF labelRect(left, box.top(), available, box.height());
    painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, label);
    if (count.isEmpty())
        return;
    // Measured from the shortened label, so the count follows directly after the text that was
    // drawn.
    const qreal countLeft = left + QFontMetricsF(labelFont).horizontalAdvance(label) + 8;
    painter.setFont(countFont);
    painter.setPen(CV::faded(palette.secondaryText, 0.85));
    painter.drawText(QRectF(countLeft, box.top(), countWidth, box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, count);
}

void DrawerRowDelegate::paintLink(QPainter &painter, const QRect &rect,
                                  const MobileWorkspaceDrawerRow &row, bool hovered) const
{
    const DrawerPalette &palette = m_model->palette;
    const QRect box = rowBox(rect);
    // The active look wins over hovering, so the pointer does not change the current row.
    if (row.active)
        paintActive(painter, box, palette.activeRow, palette.marker);
    else if (hovered)
        paintHover(painter, box, palette.hover);
    const PackageAccent accent = PackageAccent::forKey(row.accentKey, palette.dark);
    // Fixed to the top of the box, not its middle, so the tile stays beside the first lines when
    // the text makes the row taller.
    paintTile(painter, QRectF(box.left() + kRowPadding, box.top() + kRowPadding, kTile, kTile),
              row.page.icon, accent);

    const QRect text = linkTextRect(box, row.page.badge);
    const QFont title = titleFont(row.active, row.overview);
    // The active colour goes before the accent that overview entries may have, as the accent is
    // not picked to go with the active fill's text.
    QColor titleColour = palette.primaryText;
    if (row.active)
        titleColour = palette.activeText;
    else if (row.overview && palette.accentOverviews)
        titleColour = accent.foreground;
    const QStringList titleLines = linesOf(row.page.title, title, text.width(), 2);
    const QStringList captionLines = row.caption.isEmpty()
        ? QStringList()
        : linesOf(row.caption, captionFont(), text.width(), 2);
    const qreal titleLine = lineHeightOf(title);
    const qreal captionLine = lineHeightOf(captionFont());
    // The same sum as in heightOf(), including the single pixel between title and caption. One 16
    // pixel line starts (30 - 16) / 2 = 7 pixels lower; text taller than the tile starts level
    // with its top.
    const qreal textHeight = titleLines.size() * titleLine
        + (captionLines.isEmpty() ? 0 : 1 + captionLines.size() * captionLine);
    // A short text sits level with the tile's middle.
    qreal y = box.top() + kRowPadding + std::max<qreal>(0, (kTile - textHeight) / 2);
    painter.setFont(title);
    painter.setPen(titleColour);
    for (const QString &line : titleLines) {
        painter.drawText(QRectF(text.left(), y, text.width(), titleLine),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleLine;
    }
    y += 1;
    painter.setFont(captionFont());
    painter.setPen(palette.secondaryText);
    for (const QString &line : captionLines) {
        painter.drawText(QRectF(text.left(), y, text.width(), captionLine),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += captionLine;
    }
    // Placed from the top padding and the height of one title line, so the badge does not slide
    // down when the title wraps or a caption follows.
    paintBadge(painter, box, int(box.top() + kRowPadding + titleLine / 2 + 1), row.page.badge);
}

void DrawerRowDelegate::paintApp(QPainter &painter, const QRect &rect,
                                 const MobileWorkspaceDrawerRow &row, bool hovered) const
{
    const DrawerPalette &palette = m_model->palette;
    const QRect box = rowBox(rect);
    // The state leaves an app inactive while one of its sub-pages is the current one, so at most
    // one of the two gets this fill.
    if (row.active)
        paintActive(painter, box, palette.activeRow, palette.marker);
    else if (hovered)
        paintHover(painter, box, palette.hover);
    const PackageAccent accent = PackageAccent::forKey(row.accentKey, palette.dark);
    paintTile(painter,
              QRectF(box.left() + kRowPadding, box.center().y() - kTile / 2.0 + 0.5, kTile, kTile),
              row.page.icon, accent);
    const bool expanded = m_state.appExpanded(row.id);
    const QRect button = expandButton(rect);
    paintChevron(painter, button, row.id, expanded, 1,
                 CV::faded(palette.secondaryText, expanded ? 0.9 : 0.62));
    // The heavier name also marks an app whose sub-page is current, which keeps the place
    // recognisable when the app is collapsed and that sub-page is hidden.
    const QFont name = fontOf(kTitleSize, row.emphasised ? 600 : 500);
    const int left = box.left() + kRowPadding + kTile + kGap;
    // One line only, ending 4 pixels before the expand button, since the row's height is fixed.
    const QRectF text(left, box.top(), button.left() - 4 - left, box.height());
    painter.setFont(name);
    painter.setPen(row.active ? palette.activeText : palette.primaryText);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(name).elidedText(row.label, Qt::ElideRight, text.width()));
}

void DrawerRowDelegate::paintSection(QPainter &painter, const QRect &rect,
                                     const MobileWorkspaceDrawerRow &row) const
{
    const DrawerPalette &palette = m_model->palette;
    // Runs over the full height of the row, not the inset box, so that the pieces drawn by
    // neighbouring section and sub-page rows join into one unbroken line. paintSubpage() has to
    // use the same position.
    painter.fillRect(QRectF(rect.left() + kSubIndent - 8, rect.top(), 1, rect.height()),
                     palette.guide);
    const QFont font = fontOf(10.5, 700, 0.6);
    // Starting 6 pixels down moves the heading closer to the sub-pages it introduces than to the
    // row above.
    const QRectF text(rect.left() + kSubIndent + 6, rect.top() + 6, rect.width() - kSubIndent - 20,
                      rect.height() - 6);
    painter.setFont(font);
    painter.setPen(palette.secondaryText);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(row.label, Qt::ElideRight, text.width()));
}

void DrawerRowDelegate::paintSubpage(QPainter &painter, const QRect &rect,
                                     const MobileWorkspaceDrawerRow &row, bool hovered) const
{
    const DrawerPalette &palette = m_model->palette;
    painter.fillRect(QRectF(rect.left() + kSubIndent - 8, rect.top(), 1, rect.height()),
                     palette.guide);
    QRect box = rowBox(rect);
    // Starts 4 pixels after the guide line's left edge, so the active and hover fills do not cover
    // the line. The right edge stays in line with the other rows.
    box.setLeft(rect.left() + kSubIndent - 4);
    if (row.active)
        paintActive(painter, box, palette.activeSubpage, palette.marker);
    else if (hovered)
        paintHover(painter, box, palette.hover);
    const QColor colour = row.active ? palette.activeText : palette.subpageText;
    const QRectF icon(box.left() + 8, box.center().y() - 9 + 0.5, 18, 18);
    paintCVIcon(painter, icon, pageIcon(row.page.icon),
                row.active ? colour : CV::faded(colour, 0.72), 16);
    const int left = int(icon.right()) + 8;
    // Leaves the room that paintBadge() takes up, with the same 6 pixel gap as on link rows.
    const int right
        = box.right() - kRowPadding - (row.page.badge ? badgeWidth(row.page.badge) + 6 : 0);
    const QFont title = fontOf(kTitleSize, row.active ? 600 : 400);
    const QRectF text(left, box.top(), right - left, box.height());
    painter.setFont(title);
    painter.setPen(colour);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(title).elidedText(row.page.title, Qt::ElideRight, text.width()));
    paintBadge(painter, box, box.center().y() + 1, row.page.badge);
}
