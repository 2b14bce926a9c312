/*
 * Draws the rules table by hand in one scroll area and turns clicks in it into calls on the
 * actions it was given. setContent prepares what each row shows, relayout picks the columns and
 * stacks the rows, and paintEvent draws each visible row from a cached image before laying the
 * fixed header on top. Rules, prepared views, menu flags and row tops share one row index, so they
 * have to be rebuilt together. Painting, tooltips and clicks take their places from the same
 * rectangles, which keeps what is drawn and what reacts in step.
 */
#include "app/maintenance/rules/maintenance_rules_canvas.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

// The header's tick cell spans the row's selection border and tick cell together, 3 + 41 = 44, so
// both boxes end where the first column starts. The 128 of the actions hold the three targets of
// partRect, the last of which runs from 76 for 52 pixels.
constexpr int kCheckHeader = 44;
constexpr int kCheckRow = 41;
constexpr int kBorder = 3;
constexpr int kActions = 128;

// Fonts by size and weight, made once: rows ask for the same few on
// every frame.
QFont fontOf(const QFont &base, qreal size, int weight = 400)
{
    static QHash<QString, QFont> made;
    // The size is rounded before it enters the key, so 12.5 and 13 share one 13 pixel font.
    // Family, size and weight are all the key knows: for a repeated key the font made from the
    // first base is returned.
    const QString key
        = base.family() + u'|' + QString::number(qRound(size)) + u'|' + QString::number(weight);
    auto found = made.find(key);
    if (found == made.end()) {
        QFont font = base;
        font.setPixelSize(qRound(size));
        font.setWeight(QFont::Weight(weight));
        found = made.insert(key, font);
    }
    return *found;
}

// One line of text cut to `width`; the height it took.
int line(QPainter &painter, const QFont &font, const QColor &colour, int x, int y, int width,
         const QString &text)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetrics metrics(font);
    painter.drawText(QRect(x, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, width));
    // The full line height comes back even for empty text, so callers that stack lines test for
    // empty text first when no gap is wanted.
    return metrics.height();
}

// Up to `lines` wrapped lines; the height they took.
int lines(QPainter &painter, const QFont &font, const QColor &colour, int x, int y, int width,
          const QString &text, int count)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetrics metrics(font);
    // The 10000 is only room to wrap in: it lets the whole text be measured before the height is
    // capped at `count` lines.
    const QRect bound = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text);
    const int height = std::min(bound.height(), metrics.height() * count);
    if (bound.height() <= height) {
        painter.drawText(QRect(x, y, width, height), Qt::TextWordWrap, text);
        return height;
    }
    // The last line that fits ends in an ellipsis.
    const QString first
        = metrics.elidedText(text, Qt::ElideRight, width * count - metrics.averageCharWidth() * 2);
    painter.drawText(QRect(x, y, width, height), Qt::TextWordWrap, first);
    return height;
}

void pillRect(QPainter &painter, const QRectF &rect, const QColor &colour, qreal radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::withAlpha(colour, 0.12));
    painter.drawRoundedRect(rect, radius, radius);
}

// A pill of an icon and a label in `colour`; its width.
int paintPill(QPainter &painter, const QFont &base, int x, int y, const QString &icon,
              const QString &text, const QColor &colour, int iconSize = 13, qreal textSize = 11.5)
{
    const QFont font = fontOf(base, textSize, 700);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    const int height = std::max(iconSize, QFontMetrics(font).height()) + 6;
    // Padding, icon, gap, text and padding again: a text 40 wide with the 13 pixel icon gives 7 +
    // 13 + 5 + 40 + 7 = 72. The text below starts at the same 7 + icon + 5, so these numbers
    // change together.
    const int width = 7 + iconSize + 5 + textWidth + 7;
    pillRect(painter, QRectF(x, y, width, height), colour, 6);
    paintCVIcon(painter, QRectF(x + 7, y + (height - iconSize) / 2.0, iconSize, iconSize), icon,
                colour, iconSize);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(x + 7 + iconSize + 5, y, textWidth + 1, height), Qt::AlignVCenter, text);
    return width;
}

// Paints a 17 pixel box in the middle of `rect`, whatever the size of that rectangle. A partial
// state is filled like a ticked one but carries the "remove" icon. The opacity ends at 1, not at
// what the caller had set.
void checkBox(QPainter &painter, const QRect &rect, Qt::CheckState state, bool enabled,
              const QColor &accent, const QColor &border)
{
    const QRectF box(rect.center().x() - 8.5, rect.center().y() - 8.5, 17, 17);
    painter.setOpacity(enabled ? 1 : 0.4);
    if (state == Qt::Unchecked) {
        painter.setPen(QPen(border, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 3, 3);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(box, 3, 3);
        paintCVIcon(painter, box.adjusted(1, 1, -1, -1),
                    state == Qt::Checked ? QStringLiteral("check") : QStringLiteral("remove"),
                    CV::onColour(accent), 15);
    }
    painter.setOpacity(1);
}

QString meterKindIcon(const QString &kind)
{
    if (kind == u"hours")
        return QStringLiteral("timer");
    if (kind == u"km")
        return QStringLiteral("speed");
    // Every kind other than hours and km ends here, an unknown or empty one included.
    return QStringLiteral("calendar_month");
}

// A basis counts as repeating unless its "repeat" is a real boolean false, so a missing value or
// one of another type repeats. One repeating basis is enough for the rule, while a rule without
// bases does not repeat.
bool repeats(const MaintenanceRecord &rule)
{
    const QList<MaintenanceValue> bases = maintenanceRuleBases(rule);
    return std::any_of(bases.begin(), bases.end(), [](const MaintenanceValue &basis) {
        return !(basis[u"repeat"].isBool() && !basis[u"repeat"].isTrue());
    });
}

} // namespace

MaintenanceRulesCanvas::MaintenanceRulesCanvas(MaintenanceRulesTableActions actions,
                                               QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("maintenance-rules-rows"));
    setFrameShape(QFrame::NoFrame);
    // Keeping this bar on at all times means that a change of columns does not change the height
    // left for the rows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setObjectName(QStringLiteral("maintenance-rules-horizontal-scroll"));
    // Without tracking, moves arrive only while a button is held, and the cursor set in
    // viewportEvent would not follow a plain hover.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(24);
}

// Replaces everything the table shows. What the cells need is worked out once per rule here, so
// that painting a row does not derive it again; a change to a record therefore shows only after
// another call.
void MaintenanceRulesCanvas::setContent(MaintenanceRulesTableContent content)
{
    // Position and key of the old content are taken before anything is replaced, because relayout
    // sets new scroll ranges and those can clamp the values.
    const QPoint at(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QString shown = m_content.stateKey;
    m_content = std::move(content);
    m_hasMenu.clear();
    m_views.clear();
    // Points into m_content, so it may be taken only after the new content has been moved in.
    const MaintenanceBootstrap *bootstrap = m_content.bootstrap ? &*m_content.bootstrap : nullptr;
    for (const MaintenanceRecord &rule : m_content.rules) {
        // Only whether there is a menu is kept. The entries are asked for again when the menu is
        // opened, so they can be newer than this flag, which decides if the button is drawn and
        // can be hit.
        m_hasMenu.append(m_actions.ruleMenu && !m_actions.ruleMenu(rule).isEmpty());
        RowView view;
        view.asset = maintenanceRuleAssetLabels(rule, bootstrap);
        for (const MaintenanceValue &basis : maintenanceRuleBases(rule))
            view.bases.append({maintenanceServiceKind(basis), maintenanceIntervalSummary(basis),
                               maintenanceRuleWarning(basis)});
        view.guides = maintenanceRuleGuideLines(rule, bootstrap);
        view.repeats = repeats(rule);
        view.due = maintenanceRuleDueView(rule);
        view.service = maintenanceRuleServiceView(rule);
        m_views.append(view);
    }
    m_anyCheckable
        = std::any_of(m_content.rules.begin(), m_content.rules.end(), maintenanceRuleCheckable);
    m_checkAll = maintenanceRuleCheckAll(m_content.rules, m_content.checkedIds);
    relayout();
    // Runs last, when the bars already have the ranges of the new content; a position set earlier
    // would be cut to the old ones.
    m_scrolls.change(*this, shown, at, m_content.stateKey);
}

// Works out text scale, columns and row tops for the current viewport width. It runs for new
// content and on every resize, since the width decides which columns there are and these in turn
// decide how tall rows must be.
void MaintenanceRulesCanvas::relayout()
{
    m_textScale = CV::layoutScale(font());
    m_columns = maintenanceRuleColumnsFor(viewport()->width());
    const bool intervals = std::any_of(m_columns.begin(), m_columns.end(), [](const auto &c) {
        return c.first == MaintenanceRuleColumn::interval;
    });
    const bool guides = std::any_of(m_columns.begin(), m_columns.end(), [](const auto &c) {
        return c.first == MaintenanceRuleColumn::guide;
    });
    const bool status = std::any_of(m_columns.begin(), m_columns.end(), [](const auto &c) {
        return c.first == MaintenanceRuleColumn::status;
    });
    // Without the status column the state goes under the due lines.
    const int minimum = qRound((status ? 76 : 104) * m_textScale);
    // Holds one entry more than there are rules: heights of 76 and 137 give 0, 76, 213. A row's
    // height is the difference to the next entry, the last entry is the height of all rows, and an
    // empty list leaves a single 0.
    m_tops.clear();
    m_tops.reserve(m_content.rules.size() + 1);
    int top = 0;
    for (const MaintenanceRecord &rule : m_content.rules) {
        m_tops.append(top);
        int height = minimum;
        // The 20 is the space of 10 above and below a cell in paintRow. At scale 1 three bases
        // need 20 + 3 * 39 = 137 and outgrow the minimum of 76; at scale 1.5 the step rounds to
        // 59, so they need 197 against 114.
        if (intervals)
            height = std::max<int>(
                height, 20 + maintenanceRuleBases(rule).size() * qRound(39 * m_textScale));
        // Only the number of guide lines counts here, so no bootstrap is passed. One guide needs
        // 43 at scale 1 and stays under the minimum, three need 89.
        if (guides)
            height = std::max<int>(
                height,
                20 + maintenanceRuleGuideLines(rule, nullptr).size() * qRound(23 * m_textScale));
        top += height;
    }
    m_tops.append(top);
    // Cached images are found by row index and size alone. Without this, new content with rows of
    // the same size would go on showing the old pixels.
    dropRowImages();
    // A new range can show or hide the vertical bar. That changes the viewport's width and leads
    // back here through resizeEvent, so the members above have to be complete by now.
    updateScrollBars();
    viewport()->update();
}

// The fixed part has to cover at least the tick cell and the actions, 44 + 128, because partRect
// measures the actions back from this width and they would otherwise lie over the last column.
int MaintenanceRulesCanvas::tableWidth() const
{
    int width = kMaintenanceRulesFixedWidth;
    for (const auto &[column, columnWidth] : m_columns)
        width += columnWidth;
    return width;
}

// Counts from the table's left edge and leaves scrolling out, so the first column is at 44 and, if
// that one is 200 wide, the second at 244. The -1 means the column is not shown at this width;
// callers use it as that test.
int MaintenanceRulesCanvas::columnLeft(MaintenanceRuleColumn wanted) const
{
    int x = kCheckHeader;
    for (const auto &[column, width] : m_columns) {
        if (column == wanted)
            return x;
        x += width;
    }
    return -1;
}

void MaintenanceRulesCanvas::updateScrollBars()
{
    const int contentHeight
        = m_tops.value(m_tops.size() - 1) + maintenanceListFooterHeight(m_content.footer);
    const int visible = std::max(0, viewport()->height() - headerHeight());
    // The header does not scroll, so it is taken off the visible height first. Rows of 900, a
    // footer of 50 and 600 visible pixels let the bar run to 350; content that fits gives a range
    // of 0.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - visible));
    verticalScrollBar()->setPageStep(visible);
    horizontalScrollBar()->setRange(0, std::max(0, tableWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void MaintenanceRulesCanvas::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void MaintenanceRulesCanvas::scrollContentsBy(int dx, int dy)
{
    // The header stays put: a vertical scroll moves only the rows' pixels
    // and paints the strip it uncovers.
    if (dx != 0) {
        // Sideways the header moves along while the footer stays in place, so no single shift of
        // pixels would fit and everything is painted again.
        viewport()->update();
        return;
    }
    viewport()->scroll(0, dy,
                       QRect(0, headerHeight(), viewport()->width(),
                             std::max(0, viewport()->height() - headerHeight())));
}

// Turns a row's place in the content into viewport coordinates: a top of 213 under a header of 40,
// scrolled by 100, lands at 153. The result may lie outside the view, and a row that does not
// exist gives an empty rectangle.
QRect MaintenanceRulesCanvas::rowRect(int row) const
{
    if (row < 0 || row >= m_content.rules.size())
        return {};
    // A table narrower than the viewport still gets rows across the full width, so tint, separator
    // and clicks reach the right edge.
    const int width = std::max(tableWidth(), viewport()->width());
    return QRect(-horizontalScrollBar()->value(),
                 headerHeight() + m_tops.at(row) - verticalScrollBar()->value(), width,
                 m_tops.at(row + 1) - m_tops.at(row));
}

// The one source for where the parts of a row are, in viewport coordinates, used by painting, hit
// testing and the placing of the menu. An empty rectangle means the part is not there: it contains
// no point and so cannot be hit.
QRect MaintenanceRulesCanvas::partRect(int row, Part part) const
{
    const QRect rect = rowRect(row);
    if (rect.isEmpty())
        return {};
    const int actionsLeft = rect.left() + tableWidth() - kActions;
    const int middle = rect.center().y();
    switch (part) {
    case Part::check:
        return QRect(rect.left() + kBorder, rect.top(), kCheckRow, rect.height());
    // The switch in paintCell is 36 by 20 and starts 20 above the middle. This target starts at
    // the same left edge and reaches 2 pixels further up and down and 4 further right.
    case Part::active: {
        const int left = columnLeft(MaintenanceRuleColumn::active);
        return left < 0 ? QRect() : QRect(rect.left() + left + 8, middle - 22, 40, 24);
    }
    // Exists only with the status column. When the state is drawn under the due lines instead, a
    // click on it counts as a click on the row.
    case Part::outstanding: {
        const int left = columnLeft(MaintenanceRuleColumn::status);
        return left < 0 ? QRect() : QRect(rect.left() + left + 8, middle - 12, 110, 24);
    }
    // The three targets share the 128 pixels of the actions: 4 to 36, 42 to 74 and 76 to 128.
    case Part::complete:
        return QRect(actionsLeft + 4, middle - 16, 32, 32);
    case Part::notifications:
        return QRect(actionsLeft + 42, middle - 16, 32, 32);
    case Part::menu:
        return m_hasMenu.value(row) ? QRect(actionsLeft + 76, middle - 16, 52, 32) : QRect();
    default:
        return rect;
    }
}

QRect MaintenanceRulesCanvas::checkAllRect() const
{
    return QRect(-horizontalScrollBar()->value(), 0, kCheckHeader, headerHeight());
}

QRect MaintenanceRulesCanvas::footerRect() const
{
    // Under the rows, but in view whichever way the table is scrolled.
    return QRect(0, headerHeight() + m_tops.last() - verticalScrollBar()->value(),
                 viewport()->width(), maintenanceListFooterHeight(m_content.footer));
}

QRect MaintenanceRulesCanvas::loadMoreRect() const
{
    return maintenanceLoadMoreRect(footerRect(), m_content.footer);
}

QRect MaintenanceRulesCanvas::headerRect(const QString &sortKey) const
{
    int x = kCheckHeader - horizontalScrollBar()->value();
    for (const auto &[column, width] : m_columns) {
        if (maintenanceRuleSortKey(column) == sortKey)
            return QRect(x, 0, width, headerHeight());
        x += width;
    }
    return {};
}

// Finds what lies under a viewport point, for tooltip, cursor and click alike. The header is
// tested first because scrolled rows pass beneath it and their rectangles can reach into it.
MaintenanceRulesCanvas::Hit MaintenanceRulesCanvas::hitAt(QPoint point) const
{
    if (point.y() < headerHeight()) {
        if (checkAllRect().contains(point))
            return {Part::checkAll};
        if (!m_actions.sort || !m_content.sortable)
            return {};
        for (const auto &[column, width] : m_columns) {
            const std::optional<QString> key = maintenanceRuleSortKey(column);
            if (key && headerRect(*key).contains(point))
                return {Part::sort, -1, key};
        }
        return {};
    }
    const int y = point.y() - headerHeight() + verticalScrollBar()->value();
    // The first top beyond y belongs to the next row, hence the step back. With tops 0, 76, 213 a
    // y of 75 is row 0 and 76 is row 1; from 213 on the result is 2, past the last row, which
    // leaves only the footer to test.
    const auto found = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    const int row = int(found - m_tops.begin()) - 1;
    if (row < 0 || row >= m_content.rules.size())
        return {loadMoreRect().contains(point) ? Part::more : Part::none};
    const MaintenanceRecord &rule = m_content.rules.at(row);
    for (Part part : {Part::check, Part::active, Part::complete, Part::notifications, Part::menu,
                      Part::outstanding}) {
        if (!partRect(row, part).contains(point))
            continue;
        // The button is painted under this same condition. Where it is missing, its place falls
        // through to the row, and a click there opens the rule.
        if (part == Part::complete && !(rule.canEdit && rule.hasAction(u"complete_early")))
            continue;
        // The target is 110 wide for every row with a status column, so the state has to be
        // checked too, or other states would react as if they were outstanding.
        if (part == Part::outstanding
            && maintenanceRuleServiceView(rule).kind
                != MaintenanceRuleServiceView::Kind::outstanding)
            continue;
        return {part, row};
    }
    return {Part::row, row};
}

QString MaintenanceRulesCanvas::toolTipAt(QPoint point) const
{
    const Hit hit = hitAt(point);
    // Stays null for header and footer hits. The cases below that read it are reached only for
    // parts hitAt returns together with a row; a new case has to keep to that.
    const MaintenanceRecord *rule = hit.row >= 0 ? &m_content.rules.at(hit.row) : nullptr;
    switch (hit.part) {
    case Part::checkAll:
        return maintenanceRuleCheckAll(m_content.rules, m_content.checkedIds)
                == MaintenanceCheckAll::all
            ? QStringLiteral("Untick all")
            : QStringLiteral("Tick all shown rules");
    case Part::sort:
        for (const auto &[column, width] : m_columns)
            if (hit.sortKey && maintenanceRuleSortKey(column) == hit.sortKey)
                return maintenanceRuleSortTip(m_content.sort, *hit.sortKey,
                                              maintenanceRuleColumnLabel(column));
        return {};
    case Part::active:
        if (!rule->canEdit)
            return QStringLiteral("You cannot change this rule");
        return rule->data[u"active"].isTrue() ? QStringLiteral("Pause this rule")
                                              : QStringLiteral("Enable this rule");
    case Part::complete:
        return QStringLiteral("Record a service");
    case Part::notifications:
        return QStringLiteral("Service notifications");
    case Part::menu:
        return QStringLiteral("Rule actions");
    case Part::outstanding:
        return QStringLiteral("Open this rule's service notifications");
    case Part::row: {
        // columnLeft leaves scrolling out, so the offset is added to the point to compare the two.
        // The columns tested here have no part of their own in hitAt and are told apart only for
        // the tooltip.
        const int x = point.x() + horizontalScrollBar()->value();
        const int interval = columnLeft(MaintenanceRuleColumn::interval);
        if (interval >= 0 && x >= interval
            && x < interval + maintenanceRuleColumnWidth(MaintenanceRuleColumn::interval))
            return rule->data[u"notify_email"].isTrue()
                ? QStringLiteral("The maintenance team is emailed when each service is this close.")
                : QStringLiteral("A service notification is raised when each service is this "
                                 "close. Email is off.");
        const int due = columnLeft(MaintenanceRuleColumn::nextDue);
        if (due >= 0 && x >= due
            && x < due + maintenanceRuleColumnWidth(MaintenanceRuleColumn::nextDue)) {
            const MaintenanceRuleDueView view = maintenanceRuleDueView(*rule);
            if (view.kind == MaintenanceRuleDueView::Kind::none)
                return QStringLiteral("No upcoming service could be calculated for this rule.");
            return view.progressTip;
        }
        const int asset = columnLeft(MaintenanceRuleColumn::asset);
        if (asset >= 0 && x >= asset
            && x < asset + maintenanceRuleColumnWidth(MaintenanceRuleColumn::asset)) {
            const auto [primary, secondary] = maintenanceRuleAssetLabels(
                *rule, m_content.bootstrap ? &*m_content.bootstrap : nullptr);
            return secondary.isEmpty() ? primary : primary + u'\n' + secondary;
        }
        return {};
    }
    default:
        return {};
    }
}

// The scroll area passes the viewport's events through here. Tooltips end here, and an empty text
// hides one still showing from a neighbouring part. Moves only set the cursor and go on to the
// base class.
bool MaintenanceRulesCanvas::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        const Hit hit = hitAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        viewport()->setCursor(hit.part == Part::none || hit.part == Part::row
                                  ? Qt::ArrowCursor
                                  : Qt::PointingHandCursor);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Acts when the left button is released and looks only at the point of release, which is already
// in viewport coordinates.
void MaintenanceRulesCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    activate(hitAt(event->position().toPoint()));
}

void MaintenanceRulesCanvas::activate(const Hit &hit)
{
    // A copy rather than a reference: if a callback leads to setContent while it runs, the list is
    // replaced but the record passed to it stays valid.
    const MaintenanceRecord rule
        = hit.row >= 0 ? m_content.rules.at(hit.row) : MaintenanceRecord {};
    switch (hit.part) {
    case Part::checkAll: {
        const bool any
            = std::any_of(m_content.rules.begin(), m_content.rules.end(), maintenanceRuleCheckable);
        // Only a full set is unticked. With none or some of the rules ticked the call gets true,
        // so a partial choice is completed first.
        if (any && m_actions.checkAll)
            m_actions.checkAll(maintenanceRuleCheckAll(m_content.rules, m_content.checkedIds)
                               != MaintenanceCheckAll::all);
        return;
    }
    case Part::sort:
        if (hit.sortKey && m_actions.sort)
            m_actions.sort(maintenanceRuleNextSort(m_content.sort, *hit.sortKey));
        return;
    case Part::check:
        if (maintenanceRuleCheckable(rule) && m_actions.check)
            m_actions.check(rule.id, !m_content.checkedIds.contains(rule.id));
        return;
    case Part::active:
        // The same three conditions dim the switch in paintCell. A click on a dimmed switch does
        // nothing, and it does not open the rule either, because the hit has already been settled
        // as the switch.
        if (rule.canEdit && rule.hasAction(u"set_active")
            && !m_content.activeBusyIds.contains(rule.id) && m_actions.toggleActive)
            m_actions.toggleActive(rule, !rule.data[u"active"].isTrue());
        return;
    case Part::complete:
        if (m_actions.completeService)
            m_actions.completeService(rule);
        return;
    case Part::notifications:
    case Part::outstanding:
        if (m_actions.openNotifications)
            m_actions.openNotifications(rule);
        return;
    case Part::menu:
        // The entries are made at the moment of the click, and the menu opens at the lower left
        // corner of its button.
        if (m_actions.ruleMenu && m_actions.showMenu)
            m_actions.showMenu(m_actions.ruleMenu(rule),
                               viewport()->mapToGlobal(partRect(hit.row, Part::menu).bottomLeft()));
        return;
    case Part::more:
        if (m_actions.loadMore)
            m_actions.loadMore();
        return;
    case Part::row:
        if (m_actions.open)
            m_actions.open(rule.id);
        return;
    case Part::none:
        return;
    }
}

// Scrolls by the least that brings the rule into view. With 300 visible pixels at position 100, a
// row from 380 to 456 moves the bar to 156, which puts it at the lower edge. A row already in view
// moves nothing, and an unknown id is ignored.
void MaintenanceRulesCanvas::revealRule(const QString &id)
{
    for (int row = 0; row < m_content.rules.size(); ++row) {
        if (m_content.rules.at(row).id != id)
            continue;
        const int top = m_tops.at(row);
        const int bottom = m_tops.at(row + 1);
        const int visible = viewport()->height() - headerHeight();
        QScrollBar *bar = verticalScrollBar();
        if (top < bar->value())
            bar->setValue(top);
        else if (bottom > bar->value() + visible)
            bar->setValue(bottom - visible);
        return;
    }
}

void MaintenanceRulesCanvas::paintEvent(QPaintEvent *event)
{
    // Read again for every paint, so a change of theme needs no signal. This has to come before
    // the stale check, which compares these colours with those the cached images were painted in.
    m_colours = {CV::ink(this),        CV::muted(this),         CV::border(this), CV::field(this),
                 CV::cardColour(this), maintenanceAccent(this), CV::brand()};
    dropRowImagesIfStale();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), m_colours.card);
    const int scroll = verticalScrollBar()->value();
    const int shownTop = scroll;
    const int shownBottom = scroll + viewport()->height() - headerHeight();
    // The row that holds the topmost visible pixel, found as in hitAt: with tops 0, 76, 213 and a
    // scroll of 80 it is row 1. The end found below is exclusive.
    const int firstShown = std::max(
        0, int(std::upper_bound(m_tops.begin(), m_tops.end(), shownTop) - m_tops.begin()) - 1);
    int lastShown = firstShown;
    while (lastShown < m_content.rules.size() && m_tops.at(lastShown) < shownBottom)
        ++lastShown;
    // Rows out of view give up their images before the new ones are painted, so that rowImage can
    // paint over those pixmaps instead of making more.
    for (auto kept = m_rowImages.begin(); kept != m_rowImages.end();)
        kept = kept.key() < firstShown || kept.key() >= lastShown ? dropRowImage(kept)
                                                                  : std::next(kept);
    painter.save();
    painter.setClipRect(QRect(0, headerHeight(), viewport()->width(), viewport()->height()));
    for (int row = firstShown; row < lastShown; ++row) {
        const QRect rect = rowRect(row);
        // After a vertical scroll only the uncovered strip is asked for, so rows outside it are
        // neither painted nor copied again.
        if (rect.intersects(event->rect()))
            painter.drawPixmap(rect.topLeft(), rowImage(row, rect));
    }
    paintMaintenanceListFooter(painter, this, footerRect(), m_content.footer);
    painter.restore();
    // Comes after the rows, with the clip lifted, because the clip above keeps the area of the
    // header free for it.
    paintHeader(painter);
    if (m_content.loading)
        paintMaintenanceLoadingBar(painter, viewport()->width());
}

// Colours, font and pixel ratio are what a row image depends on besides its content and size.
// Content and size changes go through relayout; these three can change without it, for instance
// when the window moves to a screen of another density.
void MaintenanceRulesCanvas::dropRowImagesIfStale()
{
    const qreal ratio = viewport()->devicePixelRatioF();
    if (m_rowImageColours == m_colours && m_rowImageFont == font() && m_rowImageRatio == ratio)
        return;
    dropRowImages();
    m_rowImageColours = m_colours;
    m_rowImageFont = font();
    m_rowImageRatio = ratio;
}

void MaintenanceRulesCanvas::dropRowImages()
{
    for (auto kept = m_rowImages.begin(); kept != m_rowImages.end();)
        kept = dropRowImage(kept);
}

QHash<int, QPixmap>::iterator
MaintenanceRulesCanvas::dropRowImage(QHash<int, QPixmap>::iterator kept)
{
    // Two screenfuls or so wait to be drawn over; the oldest, often of a
    // width gone, go first.
    if (m_spareRowImages.size() >= 32)
        m_spareRowImages.removeFirst();
    // The pixmap is shared, not copied, and the erase that follows removes the cache's hold on it.
    // Painting over a spare later can thus reuse its memory.
    m_spareRowImages.append(*kept);
    return m_rowImages.erase(kept);
}

// Returns the row's image, painting it when none of the right size is kept. It covers the whole
// table width, so scrolling either way reuses it. The reference points into the cache and is good
// only until that changes, so it is drawn at once. The ratio must be current, which the stale
// check in paintEvent sees to.
const QPixmap &MaintenanceRulesCanvas::rowImage(int row, const QRect &rect)
{
    auto found = m_rowImages.find(row);
    if (found != m_rowImages.end() && found->deviceIndependentSize().toSize() == rect.size())
        return *found;
    // In device pixels: a row of 1000 by 76 at a ratio of 1.5 needs 1500 by 114. Spares are
    // compared in this unit, so one from any row of equal size will do.
    const QSize size = rect.size() * m_rowImageRatio;
    const auto spare = std::find_if(m_spareRowImages.begin(), m_spareRowImages.end(),
                                    [&](const QPixmap &image) { return image.size() == size; });
    QPixmap image = spare == m_spareRowImages.end()
        ? QPixmap(size)
        : m_spareRowImages.takeAt(spare - m_spareRowImages.begin());
    image.setDevicePixelRatio(m_rowImageRatio);
    // A spare still holds another row, and the tints of paintRow are translucent, so the old
    // pixels have to be covered completely first.
    image.fill(m_colours.card);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Parts are placed in viewport coordinates: shift them onto the image.
    painter.translate(-rect.topLeft());
    // partRect takes the scroll offset into account just as `rect` does. The shift above cancels
    // it, so the image comes out the same at any scroll position.
    paintRow(painter, row, rect);
    return *m_rowImages.insert(row, image);
}

void MaintenanceRulesCanvas::paintHeader(QPainter &painter)
{
    const int x0 = -horizontalScrollBar()->value();
    const QRect header(0, 0, viewport()->width(), headerHeight());
    painter.fillRect(header, m_colours.field);
    painter.fillRect(QRect(0, headerHeight() - 1, viewport()->width(), 1), m_colours.border);
    checkBox(painter, QRect(x0, 0, kCheckHeader, headerHeight()),
             m_checkAll == MaintenanceCheckAll::all        ? Qt::Checked
                 : m_checkAll == MaintenanceCheckAll::some ? Qt::PartiallyChecked
                                                           : Qt::Unchecked,
             m_anyCheckable, m_colours.accent, m_colours.muted);
    int x = x0 + kCheckHeader;
    const QFont font = fontOf(this->font(), 11 * 1.2, 600);
    for (const auto &[column, width] : m_columns) {
        // Without a sort action or with content that cannot be sorted no column has a key, so the
        // header shows plain muted labels, in line with hitAt.
        const std::optional<QString> key
            = m_actions.sort && m_content.sortable ? maintenanceRuleSortKey(column) : std::nullopt;
        // The sort text is the bare key for ascending and the key with a leading minus for
        // descending; either one marks the column.
        const bool active = key && (m_content.sort == *key || m_content.sort == u'-' + *key);
        const QColor colour = active ? m_colours.accent : m_colours.muted;
        const QString label = maintenanceRuleColumnLabel(column);
        const int used = QFontMetrics(font).horizontalAdvance(label);
        painter.setFont(font);
        painter.setPen(colour);
        // The 30 keeps room for the sort icon. In a column of 120 a long label is cut at 90, so
        // the icon runs from 8 + 90 + 4 = 102 to 116; a shorter label has the icon right behind
        // it.
        painter.drawText(QRect(x + 8, 0, width - 30, headerHeight()), Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(label, Qt::ElideRight, width - 30));
        if (key) {
            const QString icon = !active ? QStringLiteral("unfold_more")
                : m_content.sort == *key ? QStringLiteral("arrow_upward")
                                         : QStringLiteral("arrow_downward");
            painter.setOpacity(active ? 1 : 0.6);
            paintCVIcon(
                painter,
                QRectF(x + 8 + std::min(used, width - 30) + 4, headerHeight() / 2.0 - 7, 14, 14),
                icon, colour, 14);
            painter.setOpacity(1);
        }
        x += width;
    }
}

void MaintenanceRulesCanvas::paintRow(QPainter &painter, int row, const QRect &rect)
{
    const MaintenanceRecord &rule = m_content.rules.at(row);
    const bool selected = m_content.selectedId == rule.id;
    const bool checked = m_content.checkedIds.contains(rule.id);
    // Selection wins over the tick: a row that is both gets only the stronger tint, along with the
    // strip at its left edge.
    if (selected)
        painter.fillRect(rect, CV::withAlpha(CV::brand(), 0.10));
    else if (checked)
        painter.fillRect(rect, CV::withAlpha(m_colours.accent, 0.06));
    if (selected)
        painter.fillRect(QRect(rect.left(), rect.top(), kBorder, rect.height()), CV::brand());
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                     CV::withAlpha(m_colours.border, 0.55));
    checkBox(painter, partRect(row, Part::check), checked ? Qt::Checked : Qt::Unchecked,
             maintenanceRuleCheckable(rule), m_colours.accent, m_colours.muted);
    int x = rect.left() + kCheckHeader;
    for (const auto &[column, width] : m_columns) {
        // The insets of 10 above and below are the 20 that relayout adds to its row heights;
        // changing one without the other crowds the cells.
        paintCell(painter, rule, m_views.at(row), column,
                  QRect(x + 8, rect.top() + 10, width - 16, rect.height() - 20));
        x += width;
    }
    paintActions(painter, row, rect);
}

// Paints one cell inside its insets. Values prepared in setContent come from `row`, the rest
// straight from the record. When the asset or status column is dropped for lack of width, the name
// and next due cells take over its content.
void MaintenanceRulesCanvas::paintCell(QPainter &painter, const MaintenanceRecord &rule,
                                       const RowView &row, MaintenanceRuleColumn column,
                                       const QRect &cell)
{
    const QFont base = font();
    const qreal s = m_textScale;
    const QColor ink = m_colours.ink;
    const QColor muted = m_colours.muted;
    const auto shows = [this](MaintenanceRuleColumn wanted) { return columnLeft(wanted) >= 0; };
    switch (column) {
    case MaintenanceRuleColumn::asset: {
        const auto &[primary, secondary] = row.asset;
        const QFont bold = fontOf(base, 13 * s, 700);
        // The height of both lines is summed first so that the block sits in the middle of the
        // cell, with or without a second line.
        int height = QFontMetrics(bold).height();
        if (!secondary.isEmpty())
            height += QFontMetrics(fontOf(base, 11.5 * s)).height();
        int y = cell.center().y() - height / 2;
        y += line(painter, bold, CV::brand(), cell.left(), y, cell.width(),
                  primary.isEmpty() ? QStringLiteral("Unavailable asset") : primary);
        if (!secondary.isEmpty())
            line(painter, fontOf(base, 11.5 * s), muted, cell.left(), y, cell.width(), secondary);
        return;
    }
    case MaintenanceRuleColumn::name: {
        int y = cell.top();
        y += lines(painter, fontOf(base, 13 * s, 600), ink, cell.left(), y, cell.width(),
                   rule.title, 2);
        // Without the asset column the labels move under the title. Empty ones are left out so
        // that no lone separator appears.
        if (!shows(MaintenanceRuleColumn::asset)) {
            const auto &[primary, secondary] = row.asset;
            QStringList labels;
            for (const QString &label : {primary, secondary})
                if (!label.isEmpty())
                    labels.append(label);
            y += line(painter, fontOf(base, 11.5 * s, 600), CV::brand(), cell.left(), y,
                      cell.width(), labels.join(QStringLiteral(" \u00b7 ")));
        }
        int x = cell.left();
        const QString type = maintenanceText(rule.data[u"type_label"]).trimmed();
        const QFont small = fontOf(base, 11 * s);
        // The box is the text plus 5 on each side: a type 60 wide gets a box of 70, and the id
        // starts 76 from the cell's left edge. Without a type the id starts at the edge itself.
        if (!type.isEmpty()) {
            const int width = QFontMetrics(small).horizontalAdvance(type) + 10;
            painter.setPen(QPen(m_colours.border, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(x, y + 2, width, QFontMetrics(small).height()), 4, 4);
            line(painter, small, muted, x + 5, y + 2, width - 10, type);
            x += width + 6;
        }
        QStringList rest {
            maintenanceDisplayId(MaintenanceSection::rules, MaintenanceValue(rule.id))};
        const QString description = maintenanceText(rule.data[u"description"]).trimmed();
        if (!description.isEmpty())
            rest.append(description);
        line(painter, small, muted, x, y + 2, cell.right() - x,
             rest.join(QStringLiteral(" \u00b7 ")));
        return;
    }
    case MaintenanceRuleColumn::interval: {
        if (row.bases.isEmpty()) {
            line(painter, fontOf(base, 12.5 * s), muted, cell.left(), cell.center().y() - 9,
                 cell.width(), QStringLiteral("No interval"));
            return;
        }
        const bool email = rule.data[u"notify_email"].isTrue();
        int y = cell.top();
        for (const auto &[kind, summary, warning] : row.bases) {
            paintCVIcon(painter, QRectF(cell.left(), y + 2, 14, 14), meterKindIcon(kind), ink, 14);
            y += line(painter, fontOf(base, 12.5 * s, 600), ink, cell.left() + 18, y,
                      cell.width() - 18, summary);
            paintCVIcon(painter, QRectF(cell.left(), y + 2, 12, 12),
                        email ? QStringLiteral("mail_outline")
                              : QStringLiteral("notifications_none"),
                        muted, 12);
            y += line(painter, fontOf(base, 11 * s), muted, cell.left() + 18, y, cell.width() - 18,
                      warning);
            // With this gap a basis takes two lines of text plus 7, and that has to fit the 39 per
            // basis relayout reserves at scale 1, leaving 32 for the two lines.
            y += 7;
        }
        return;
    }
    case MaintenanceRuleColumn::guide: {
        const QStringList &guides = row.guides;
        if (guides.isEmpty()) {
            line(painter, fontOf(base, 12.5 * s), muted, cell.left(), cell.center().y() - 9,
                 cell.width(), QStringLiteral("No work order"));
            return;
        }
        int y = cell.top();
        for (const QString &guide : guides) {
            paintCVIcon(painter, QRectF(cell.left(), y + 2, 14, 14), QStringLiteral("checklist"),
                        ink, 14);
            y += lines(painter, fontOf(base, 12.5 * s), ink, cell.left() + 18, y, cell.width() - 18,
                       guide, 2)
                + 5;
        }
        return;
    }
    case MaintenanceRuleColumn::active: {
        const bool on = rule.data[u"active"].isTrue();
        const bool busy = m_content.activeBusyIds.contains(rule.id);
        const bool enabled = rule.canEdit && rule.hasAction(u"set_active") && !busy;
        const QRectF track(cell.left(), cell.center().y() - 20, 36, 20);
        painter.setOpacity(enabled ? 1 : 0.45);
        painter.setPen(Qt::NoPen);
        painter.setBrush(on ? m_colours.accent : m_colours.border);
        painter.drawRoundedRect(track, 10, 10);
        painter.setBrush(Qt::white);
        // The knob is 16 wide in a track of 36, so it sits 2 pixels from whichever end it is on.
        painter.drawEllipse(
            QRectF(on ? track.right() - 18 : track.left() + 2, track.top() + 2, 16, 16));
        painter.setOpacity(1);
        if (busy) {
            painter.setPen(QPen(m_colours.accent, 2));
            painter.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree: the arc starts at the top and runs three
            // quarters of a circle clockwise, the negative span giving the direction.
            painter.drawArc(QRectF(track.right() + 6, track.top() + 3, 14, 14), 90 * 16, -270 * 16);
        }
        const int y = cell.center().y() + 4;
        const bool repeat = row.repeats;
        paintCVIcon(painter, QRectF(cell.left(), y + 1, 13, 13),
                    repeat ? QStringLiteral("repeat") : QStringLiteral("looks_one"), muted, 13);
        line(painter, fontOf(base, 11 * s), muted, cell.left() + 16, y, cell.width() - 16,
             repeat ? QStringLiteral("Repeats") : QStringLiteral("One-time"));
        if (maintenanceRuleIsDraft(rule))
            MaintenanceStatus::paint(painter, this, QPointF(cell.left() + 44, track.top()),
                                     QStringLiteral("Draft"));
        return;
    }
    case MaintenanceRuleColumn::nextDue: {
        const MaintenanceRuleDueView &view = row.due;
        const QFont small = fontOf(base, 11 * s);
        if (view.kind == MaintenanceRuleDueView::Kind::draft) {
            line(painter, small, muted, cell.left(), cell.center().y() - 8, cell.width(),
                 QStringLiteral("Draft \u00b7 not scheduled"));
            return;
        }
        if (view.kind == MaintenanceRuleDueView::Kind::none) {
            line(painter, small, muted, cell.left(), cell.center().y() - 8, cell.width(),
                 kMaintenanceNoValue);
            return;
        }
        int y = cell.top();
        paintPill(painter, base, cell.left(), y, view.icon, view.badge, view.colour);
        // Repeats the height of the pill just painted, font height plus 6. That holds while the
        // font is at least as tall as the 13 pixel icon, which would otherwise set the height.
        y += QFontMetrics(fontOf(base, 11.5, 700)).height() + 6;
        if (!view.missed.isEmpty())
            y += 3
                + line(painter, fontOf(base, 11 * s, 600), kMaintenanceRed, cell.left(), y + 3,
                       cell.width(), view.missed);
        if (!view.dueLine.isEmpty())
            y += 4 + line(painter, small, muted, cell.left(), y + 4, cell.width(), view.dueLine);
        if (!view.currentLine.isEmpty())
            y += 2
                + line(painter, small, muted, cell.left(), y + 2, cell.width(), view.currentLine);
        // Tests whether there is a progress, not its size, so 0 still draws the empty track. A
        // value of 0.4 fills 60 of the 150 pixels; nothing here limits it, so it has to lie
        // between 0 and 1.
        if (view.progress) {
            const QRectF track(cell.left(), y + 6, 150, 4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_colours.border);
            painter.drawRoundedRect(track, 2, 2);
            painter.setBrush(view.colour);
            painter.drawRoundedRect(
                QRectF(track.left(), track.top(), track.width() * *view.progress, 4), 2, 2);
        }
        // Stands in for the missing status column, and is why relayout asks for 104 instead of 76
        // as the minimum. The offset of 12 clears the progress bar, which ends at 10. Only
        // outstanding and clear are shown here, other states leave the place empty.
        if (!shows(MaintenanceRuleColumn::status)) {
            const MaintenanceRuleServiceView &state = row.service;
            if (state.kind == MaintenanceRuleServiceView::Kind::outstanding)
                paintPill(painter, base, cell.left(), y + 12, QStringLiteral("error_outline"),
                          QStringLiteral("Outstanding"), kMaintenanceAmber);
            else if (state.kind == MaintenanceRuleServiceView::Kind::clear)
                paintPill(painter, base, cell.left(), y + 12,
                          QStringLiteral("check_circle_outline"), QStringLiteral("Clear"),
                          kMaintenanceGreen);
        }
        return;
    }
    case MaintenanceRuleColumn::status: {
        const MaintenanceRuleServiceView &state = row.service;
        // The pill starts 2 pixels below the top of the click target that partRect gives for an
        // outstanding state.
        const int y = cell.center().y() - 10;
        switch (state.kind) {
        case MaintenanceRuleServiceView::Kind::draft:
            MaintenanceStatus::paint(painter, this, QPointF(cell.left(), y),
                                     QStringLiteral("Draft"));
            return;
        case MaintenanceRuleServiceView::Kind::none:
            line(painter, fontOf(base, 11 * s), muted, cell.left(), y, cell.width(),
                 kMaintenanceNoValue);
            return;
        case MaintenanceRuleServiceView::Kind::outstanding:
            paintPill(painter, base, cell.left(), y, QStringLiteral("error_outline"),
                      QStringLiteral("Outstanding"), kMaintenanceAmber);
            return;
        case MaintenanceRuleServiceView::Kind::clear:
            paintPill(painter, base, cell.left(), y, QStringLiteral("check_circle_outline"),
                      QStringLiteral("Clear"), kMaintenanceGreen);
            return;
        case MaintenanceRuleServiceView::Kind::quiet:
            paintCVIcon(painter, QRectF(cell.left(), y, 18, 18),
                        QStringLiteral("notifications_off"), muted, 18);
            return;
        }
        return;
    }
    }
}

void MaintenanceRulesCanvas::paintActions(QPainter &painter, int row, const QRect &)
{
    const MaintenanceRecord &rule = m_content.rules.at(row);
    const QColor accent = m_colours.accent;
    // The same condition as in hitAt, so the button is drawn exactly where it reacts. When it is
    // left out its place stays empty and the other two keep their positions, which lines the
    // buttons up from row to row.
    if (rule.canEdit && rule.hasAction(u"complete_early")) {
        const QRect button = partRect(row, Part::complete);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CV::withAlpha(accent, 0.12));
        painter.drawRoundedRect(button, 8, 8);
        paintCVIcon(painter, QRectF(button).adjusted(7, 7, -7, -7), QStringLiteral("play_arrow"),
                    accent, 18);
    }
    const QRect notes = partRect(row, Part::notifications);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colours.field);
    painter.drawRoundedRect(notes, 8, 8);
    paintCVIcon(painter, QRectF(notes).adjusted(7, 7, -7, -7), QStringLiteral("sticky_note_2"),
                m_colours.ink, 18);
    const QRect menu = partRect(row, Part::menu);
    // Empty for rules whose menu had no entries when the content was set.
    if (!menu.isEmpty())
        paintCVIcon(painter, QRectF(menu.center().x() - 10, menu.center().y() - 10, 20, 20),
                    QStringLiteral("more_vert"), m_colours.muted, 20);
}
