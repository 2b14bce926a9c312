#include "app/live_map/sidebar/fleet_sidebar_list.h"

#include "app/live_map/canvas/map_marker_style.h"
#include "app/live_map/fleet/map_category_drag_card.h"
#include "app/live_map/fleet/map_fleet_asset_facts.h"
#include "app/widgets/cv.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kHeaderHeight = 36;
constexpr int kPad = 8;
constexpr int kDot = 12;
constexpr int kLeading = 48;
constexpr int kButton = 24;
constexpr int kTextLeft = kPad + 20 + kPad + kLeading + kPad;
constexpr int kTitleLine = 20;
constexpr int kSmallLine = 17;
constexpr double kDraggedOpacity = 0.4;

enum Role { keyRole = Qt::UserRole + 1 };

QString initialsOf(const QString &title)
{
    QString initials;
    for (const QString &word : title.split(u' ', Qt::SkipEmptyParts)) {
        initials += word.at(0).toUpper();
        if (initials.size() == 2)
            break;
    }
    return initials;
}

QRect headerButton(const QRect &row, int fromRight)
{
    return {row.right() - kPad - kButton * fromRight - 4 * (fromRight - 1),
            row.top() + (row.height() - kButton) / 2, kButton, kButton};
}

QRect assetButton(const QRect &row, int fromRight)
{
    return {row.right() - kPad - kButton * fromRight - 4 * (fromRight - 1), row.top() + kPad + 12,
            kButton, kButton};
}

QRect leadingRect(const QRect &row)
{
    return {row.left() + kPad + 20 + kPad, row.top() + kPad, kLeading, kLeading};
}

// Antialiased rounded fills cost a row far more than copying them: each size
// and colour is drawn once per pixel ratio, and the rows repaint often.
void fillRounded(QPainter &painter, const QRect &box, qreal radius, const QColor &colour)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QString key = u"fleet-row-fill:%1:%2:%3:%4:%5"_s.arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(colour.rgba())
                            .arg(ratio);
    QPixmap fill;
    if (!QPixmapCache::find(key, &fill)) {
        fill = QPixmap((QSizeF(box.size()) * ratio).toSize());
        fill.setDevicePixelRatio(ratio);
        fill.fill(Qt::transparent);
        QPainter shape(&fill);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setPen(Qt::NoPen);
        shape.setBrush(colour);
        shape.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(box.size())), radius, radius);
        shape.end();
        QPixmapCache::insert(key, fill);
    }
    painter.drawPixmap(box.topLeft(), fill);
}

// The rows keep their places: the same kinds and keys in the same order,
// and no message rows (their widgets are made anew).
bool sameRows(const QList<FleetListRow> &before, const QList<FleetListRow> &after)
{
    if (before.size() != after.size())
        return false;
    for (qsizetype at = 0; at < after.size(); ++at) {
        const FleetListRow &was = before.at(at);
        const FleetListRow &row = after.at(at);
        if (row.kind == FleetListRow::Kind::distanceError || row.kind == FleetListRow::Kind::empty)
            return false;
        if (was.kind != row.kind || was.groupKey != row.groupKey)
            return false;
        if (row.asset && (!was.asset || was.asset->id() != row.asset->id()))
            return false;
    }
    return true;
}

} // namespace

// The rows as the view sees them; the texts of asset rows are made once per
// rebuild or clock change.
class FleetSidebarListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const QList<FleetListRow> *rows = nullptr;
    const FleetMultiSelection *selection = nullptr;
    FleetAssetRowText::Options textOptions;
    std::optional<QString> openAssetId;
    // The asset whose thumbnail is being dragged onto a category.
    std::optional<QString> draggedAssetId;
    std::function<bool(const LiveMapAsset &)> isFavourite;
    bool assetActions = false;
    bool blinkOn = true;
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The lines under the title of each row (0 for rows without an
    // asset, -1 for rows not sized yet), counted with the text options in
    // force while `linesCurrent`; the rows are sized by them.
    mutable std::vector<int> lineCounts;
    bool linesCurrent = false;
    // Whether a row whose record did not change may keep its count.
    bool countsKept = true;

    static int linesOfRow(const FleetListRow &row, const FleetAssetRowText::Options &options)
    {
        return row.asset ? FleetAssetRowText::lineCount(*row.asset, options) : 0;
    }
    // `before` are the rows the current counts were made for, in the same
    // places: a row whose record the stream left alone keeps its count.
    std::vector<int> countLines(const QList<FleetListRow> &list,
                                const QList<FleetListRow> &before) const
    {
        std::vector<int> counts;
        counts.reserve(std::size_t(list.size()));
        for (qsizetype at = 0; at < list.size(); ++at) {
            const FleetListRow &row = list.at(at);
            const FleetListRow &was = before.at(at);
            const bool unchanged = countsKept && row.asset && was.asset
                && row.asset->sharesDataWith(*was.asset) && std::size_t(at) < lineCounts.size();
            counts.push_back(unchanged ? lineCounts[std::size_t(at)]
                                       : linesOfRow(row, textOptions));
        }
        return counts;
    }
    // Asset rows are counted as the view sizes them: a list shown for the
    // first time counts no row before it is laid out.
    std::vector<int> uncountedLines(const QList<FleetListRow> &list) const
    {
        std::vector<int> counts;
        counts.reserve(std::size_t(list.size()));
        for (const FleetListRow &row : list)
            counts.push_back(row.asset ? -1 : 0);
        return counts;
    }
    bool allCounted() const
    {
        return linesCurrent
            && std::none_of(lineCounts.begin(), lineCounts.end(), [](int n) { return n < 0; });
    }
    int linesOf(int row) const
    {
        if (!linesCurrent || std::size_t(row) >= lineCounts.size())
            return linesOfRow(rows->at(row), textOptions);
        int &lines = lineCounts[std::size_t(row)];
        if (lines < 0)
            lines = linesOfRow(rows->at(row), textOptions);
        return lines;
    }

    void reset()
    {
        beginResetModel();
        m_texts.clear();
        endResetModel();
    }
    void refresh()
    {
        m_texts.clear();
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
    void rowsChanged(int first, int last)
    {
        m_texts.removeIf(
            [first, last](const auto &text) { return text.key() >= first && text.key() <= last; });
        Q_EMIT dataChanged(index(first), index(last));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !rows ? 0 : int(rows->size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != keyRole || !index.isValid())
            return {};
        const FleetListRow &row = rows->at(index.row());
        switch (row.kind) {
        case FleetListRow::Kind::header:
            return u"group-header-"_s + row.groupKey;
        case FleetListRow::Kind::asset:
            return u"list-asset-"_s + row.asset->id();
        case FleetListRow::Kind::distanceError:
            return u"map-distance-error"_s;
        case FleetListRow::Kind::empty:
            break;
        }
        return u"map-empty-fleet"_s;
    }

    const FleetAssetRowText &text(int row) const
    {
        auto found = m_texts.find(row);
        if (found == m_texts.end())
            found = m_texts.insert(row,
                                   FleetAssetRowText::of(*rows->at(row).asset, textOptions, now));
        return *found;
    }
    bool highlighted(const LiveMapAsset &asset) const
    {
        return selection->contains(asset.id()) || openAssetId == asset.id();
    }

private:
    mutable QHash<int, FleetAssetRowText> m_texts;
};

namespace {

class FleetRowDelegate : public QStyledItemDelegate
{
public:
    FleetRowDelegate(FleetSidebarListModel *model, QListView *view)
        : QStyledItemDelegate(view)
        , m_model(model)
        , m_view(view)
    { }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int width = m_view->viewport()->width();
        const FleetListRow &row = m_model->rows->at(index.row());
        if (row.kind == FleetListRow::Kind::header)
            return {width, kHeaderHeight};
        if (row.kind != FleetListRow::Kind::asset) {
            const QWidget *message = m_view->indexWidget(index);
            if (!message)
                return {width, kHeaderHeight};
            return {width,
                    message->hasHeightForWidth() ? message->heightForWidth(width)
                                                 : message->sizeHint().height()};
        }
        const int lines = m_model->linesOf(index.row());
        return {width, std::max(kLeading + 2 * kPad, 2 * kPad + kTitleLine + lines * kSmallLine)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const FleetListRow &row = m_model->rows->at(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const CVTokens tokens = CV::tokens(m_view);
        if (row.kind == FleetListRow::Kind::header)
            paintHeader(*painter, option.rect, row, tokens);
        else if (row.kind == FleetListRow::Kind::asset)
            paintAsset(*painter, option.rect, index.row(), row, tokens);
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        const QString tip = tooltip(index, option.rect, event->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        // Names come from the platform: always plain text, never markup.
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(tip), view);
        return true;
    }

private:
    QString tooltip(const QModelIndex &index, const QRect &rect, const QPoint &position) const
    {
        const FleetListRow &row = m_model->rows->at(index.row());
        if (row.kind == FleetListRow::Kind::header) {
            if (headerButton(rect, 1).contains(position))
                return u"Fit "_s + row.label + u" on map"_s;
            if (row.categoryGroup && headerButton(rect, 2).contains(position))
                return row.filtering ? u"Clear category filter"_s
                                     : u"Show only "_s + row.label + u" on map"_s;
            return {};
        }
        if (row.kind != FleetListRow::Kind::asset)
            return {};
        const QString &title = m_model->text(index.row()).title;
        const bool selecting = m_model->selection->selectionMode();
        if (!selecting && m_model->assetActions && assetButton(rect, 1).contains(position))
            return u"Asset actions"_s;
        if (m_model->isFavourite && assetButton(rect, selecting ? 1 : 2).contains(position)) {
            return m_model->isFavourite(*row.asset) ? u"Remove "_s + title + u" from favourites"_s
                                                    : u"Add "_s + title + u" to favourites"_s;
        }
        return {};
    }

    void paintChevron(QPainter &painter, const QRectF &box, bool down, const QColor &colour) const
    {
        QPainterPath path;
        const QPointF c = box.center();
        if (down) {
            path.moveTo(c + QPointF(-4, -2));
            path.lineTo(c + QPointF(0, 2));
            path.lineTo(c + QPointF(4, -2));
        } else {
            path.moveTo(c + QPointF(-2, -4));
            path.lineTo(c + QPointF(2, 0));
            path.lineTo(c + QPointF(-2, 4));
        }
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

    void paintFitIcon(QPainter &painter, const QRect &box, const QColor &colour) const
    {
        const QRectF r = QRectF(box).adjusted(6, 6, -6, -6);
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        const qreal l = 4;
        for (const QPointF &corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            const qreal dx = corner.x() == r.left() ? l : -l;
            const qreal dy = corner.y() == r.top() ? l : -l;
            painter.drawLine(corner, corner + QPointF(dx, 0));
            painter.drawLine(corner, corner + QPointF(0, dy));
        }
        painter.drawEllipse(r.center(), 1.5, 1.5);
    }

    void paintFilterIcon(QPainter &painter, const QRect &box, const QColor &colour,
                         bool selected) const
    {
        if (selected) {
            QColor fill = colour;
            fill.setAlphaF(0.18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(box, 6, 6);
        }
        const QRectF r = QRectF(box).adjusted(6, 7, -6, -7);
        QPainterPath funnel;
        funnel.moveTo(r.topLeft());
        funnel.lineTo(r.topRight());
        funnel.lineTo(r.center().x() + 1.5, r.center().y() + 1);
        funnel.lineTo(r.center().x() + 1.5, r.bottom());
        funnel.lineTo(r.center().x() - 1.5, r.bottom() - 1.5);
        funnel.lineTo(r.center().x() - 1.5, r.center().y() + 1);
        funnel.closeSubpath();
        painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(selected ? QBrush(colour) : Qt::NoBrush);
        painter.drawPath(funnel);
    }

    void paintHeader(QPainter &painter, const QRect &rect, const FleetListRow &row,
                     const CVTokens &tokens) const
    {
        painter.fillRect(rect, tokens.surface);
        painter.setPen(tokens.border);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        paintChevron(painter, QRectF(rect.left() + kPad, rect.top(), 16, rect.height()),
                     !row.collapsed, tokens.muted);

        const QRect fit = headerButton(rect, 1);
        QColor fitColour = tokens.ink;
        if (!row.canFit)
            fitColour.setAlphaF(0.3);
        paintFitIcon(painter, fit, fitColour);
        int textRight = fit.left() - 4;
        if (row.categoryGroup) {
            const QRect filter = headerButton(rect, 2);
            paintFilterIcon(painter, filter, row.filtering ? tokens.accent : tokens.muted,
                            row.filtering);
            textRight = filter.left() - 4;
        }

        QFont font = tokens.small.font(m_view->font());
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const QString count = QString::number(row.count);
        const QFontMetrics metrics(font);
        const int countWidth = metrics.horizontalAdvance(count) + 12;
        const QRect label(rect.left() + kPad + 20, rect.top(),
                          textRight - rect.left() - kPad - 20 - countWidth, rect.height());
        painter.setPen(tokens.ink);
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(row.label, Qt::ElideRight, label.width()));
        const int labelWidth = std::min(metrics.horizontalAdvance(row.label), label.width());
        const QRect countBox(label.left() + labelWidth + 6, rect.top() + (rect.height() - 18) / 2,
                             countWidth - 6, 18);
        QColor pill = tokens.muted;
        pill.setAlphaF(0.16);
        fillRounded(painter, countBox, 9, pill);
        painter.setPen(tokens.muted);
        painter.drawText(countBox, Qt::AlignCenter, count);
    }

    void paintAsset(QPainter &painter, const QRect &rect, int rowIndex, const FleetListRow &row,
                    const CVTokens &tokens) const
    {
        const LiveMapAsset &asset = *row.asset;
        const FleetAssetRowText &text = m_model->text(rowIndex);
        painter.fillRect(rect, tokens.surface);
        if (m_model->highlighted(asset)) {
            QColor fill = tokens.accent;
            fill.setAlphaF(0.15);
            painter.fillRect(rect, fill);
        }
        painter.setPen(tokens.border);
        painter.drawLine(rect.bottomLeft() + QPoint(kTextLeft, 0), rect.bottomRight());

        const bool selecting = m_model->selection->selectionMode();
        paintStatus(painter, rect, asset, tokens);
        paintLeading(painter, leadingRect(rect), asset, text.title, selecting, tokens);

        int right = rect.right() - kPad;
        if (!selecting) {
            paintTrailing(painter, assetButton(rect, 1), tokens);
            right = assetButton(rect, 1).left() - 4;
        }
        if (m_model->isFavourite) {
            const QRect star = assetButton(rect, selecting ? 1 : 2);
            paintStar(painter, star, m_model->isFavourite(asset), tokens);
            right = star.left() - 4;
        }

        const int width = right - (rect.left() + kTextLeft);
        int y = rect.top() + kPad;
        QFont titleFont = tokens.body.font(m_view->font());
        titleFont.setWeight(QFont::DemiBold);
        painter.setFont(titleFont);
        painter.setPen(tokens.ink);
        const QFontMetrics titleMetrics(titleFont);
        painter.drawText(QRect(rect.left() + kTextLeft, y, width, kTitleLine),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(text.title, Qt::ElideRight, width));
        y += kTitleLine;

        const QFont smallFont = tokens.small.font(m_view->font());
        painter.setFont(smallFont);
        const QFontMetrics smallMetrics(smallFont);
        const auto line = [&](const QString &value, const QColor &colour, int lineWidth) {
            if (value.isEmpty())
                return;
            painter.setPen(colour);
            painter.drawText(QRect(rect.left() + kTextLeft, y, lineWidth, kSmallLine),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             smallMetrics.elidedText(value, Qt::ElideRight, lineWidth));
            y += kSmallLine;
        };
        if (!text.clientTag.isEmpty()) {
            // Two pixels of slack: rounded advances would cut a name that fits.
            const int textWidth
                = std::min(smallMetrics.horizontalAdvance(text.clientTag) + 2, width - 12);
            const int tagWidth = textWidth + 12;
            QColor tag = tokens.accent;
            tag.setAlphaF(0.15);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tag);
            painter.drawRoundedRect(QRect(rect.left() + kTextLeft, y + 1, tagWidth, kSmallLine - 2),
                                    4, 4);
            painter.setPen(tokens.ink);
            painter.drawText(QRect(rect.left() + kTextLeft + 6, y, textWidth, kSmallLine),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             smallMetrics.elidedText(text.clientTag, Qt::ElideRight, textWidth));
            y += kSmallLine;
        }
        line(text.nameLine, tokens.ink, width);
        line(text.siteLine, tokens.muted, width);
        line(text.metadataLine, tokens.muted, width);
        // The readings run below the buttons, to the row's end.
        line(text.readingsLine, tokens.ink, rect.right() - kPad - rect.left() - kTextLeft);
    }

    void paintStatus(QPainter &painter, const QRect &rect, const LiveMapAsset &asset,
                     const CVTokens &tokens) const
    {
        const QRectF box(rect.left() + kPad + (20 - kDot) / 2.0, rect.top() + kPad + 4, kDot, kDot);
        if (asset.bluetoothOnly()) {
            painter.setPen(QPen(tokens.accent, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = box.center();
            QPainterPath rune;
            rune.moveTo(c + QPointF(-3.5, -3));
            rune.lineTo(c + QPointF(3.5, 3));
            rune.lineTo(c + QPointF(0, 6));
            rune.lineTo(c + QPointF(0, -6));
            rune.lineTo(c + QPointF(3.5, -3));
            rune.lineTo(c + QPointF(-3.5, 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(rune);
            return;
        }
        const QString &name = liveMapStatusColour(asset.effectiveStatus(m_model->now));
        // The map's colour, fading on the off phase of the screen's blink.
        const QColor colour = mapMarkerColour(name, m_model->blinkOn);
        painter.setPen(QPen(tokens.surface, 1.5));
        painter.setBrush(colour);
        painter.drawEllipse(box);
    }

    void paintLeading(QPainter &painter, const QRect &box, const LiveMapAsset &asset,
                      const QString &title, bool selecting, const CVTokens &tokens) const
    {
        if (selecting) {
            const QRectF check(box.center().x() - 9, box.center().y() - 9, 18, 18);
            const bool ticked = m_model->selection->contains(asset.id());
            painter.setPen(QPen(ticked ? tokens.accent : tokens.muted, 1.6));
            painter.setBrush(ticked ? QBrush(tokens.accent) : Qt::NoBrush);
            painter.drawRoundedRect(check, 4, 4);
            if (ticked) {
                QPainterPath tick;
                tick.moveTo(check.left() + 4, check.center().y());
                tick.lineTo(check.left() + 7.5, check.bottom() - 5);
                tick.lineTo(check.right() - 4, check.top() + 5);
                painter.setPen(QPen(CV::onColour(tokens.accent), 2, Qt::SolidLine, Qt::RoundCap,
                                    Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(tick);
            }
            return;
        }
        // The thumbnail stays in place, faded, while it is dragged.
        painter.save();
        if (m_model->draggedAssetId == asset.id())
            painter.setOpacity(kDraggedOpacity);
        QColor fill = tokens.muted;
        fill.setAlphaF(0.14);
        fillRounded(painter, box, 10, fill);
        painter.setPen(tokens.muted);
        QFont font = tokens.small.font(m_view->font());
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter, initialsOf(title));
        painter.restore();
    }

    void paintTrailing(QPainter &painter, const QRect &box, const CVTokens &tokens) const
    {
        if (!m_model->assetActions) {
            paintChevron(painter, box, false, tokens.muted);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.muted);
        for (int i = -1; i <= 1; ++i)
            painter.drawEllipse(QPointF(box.center().x() + 1, box.center().y() + i * 5), 1.6, 1.6);
    }

    void paintStar(QPainter &painter, const QRect &box, bool filled, const CVTokens &tokens) const
    {
        QPainterPath star;
        const QPointF c = QRectF(box).center();
        for (int i = 0; i < 10; ++i) {
            const qreal radius = i % 2 == 0 ? 8 : 3.6;
            const qreal angle = M_PI / 5 * i - M_PI / 2;
            const QPointF point = c + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
            i == 0 ? star.moveTo(point) : star.lineTo(point);
        }
        star.closeSubpath();
        const QColor gold = FleetFreshness::favouritesColour();
        painter.setPen(
            QPen(filled ? gold : tokens.muted, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(filled ? QBrush(gold) : Qt::NoBrush);
        painter.drawPath(star);
    }

    FleetSidebarListModel *m_model;
    QListView *m_view;
};

} // namespace

FleetSidebarList::FleetSidebarList(QWidget *parent)
    : QWidget(parent)
    , m_view(new QListView(this))
    , m_model(new FleetSidebarListModel(this))
{
    setObjectName(u"map-assets-fleet"_s);
    m_model->rows = &m_rows;
    m_model->selection = &m_selection;
    m_view->setModel(m_model);
    m_view->setItemDelegate(new FleetRowDelegate(m_model, m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);
    m_view->viewport()->setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

FleetSidebarList::~FleetSidebarList()
{
    // The view goes with the children, after the rows it reads: it finds none.
    m_model->rows = nullptr;
}

void FleetSidebarList::setAssets(QList<LiveMapAsset> candidates, FleetListInputs inputs)
{
    m_candidates = std::move(candidates);
    m_inputs = std::move(inputs);
    m_inputs.locationError = m_distanceError.has_value();
    // Site and client names come from the metadata: with other names, every
    // row is counted again.
    if (m_model->textOptions.metadata() != m_inputs.metadata) {
        m_model->countsKept = false;
        m_model->textOptions.setMetadata(m_inputs.metadata);
    }
    m_model->textOptions.distanceFrom
        = m_inputs.grouping == MapAssetGrouping::distance ? m_inputs.myLocation : std::nullopt;
    rebuild();
}

void FleetSidebarList::updateAssets(QList<LiveMapAsset> candidates, FleetListInputs inputs,
                                    const QList<qsizetype> &replaced)
{
    if (candidates.size() != m_candidates.size() || !sameGrouping(inputs)
        || !m_model->allCounted()) {
        setAssets(std::move(candidates), std::move(inputs));
        return;
    }
    const QList<LiveMapAsset> previous = std::exchange(m_candidates, std::move(candidates));
    if (!replaceRows(previous, replaced))
        rebuild();
}

bool FleetSidebarList::sameGrouping(const FleetListInputs &inputs) const
{
    return inputs.grouping == m_inputs.grouping && inputs.categoryFilter == m_inputs.categoryFilter
        && inputs.categoryDrops == m_inputs.categoryDrops
        && inputs.myLocation == m_inputs.myLocation && inputs.metadata == m_inputs.metadata;
}

bool FleetSidebarList::replaceRows(const QList<LiveMapAsset> &previous,
                                   const QList<qsizetype> &replaced)
{
    if (!m_rowsOfPlace)
        m_rowsOfPlace = rowsOfPlaces();
    int first = int(m_rows.size());
    int last = -1;
    for (qsizetype place : replaced) {
        const LiveMapAsset &asset = m_candidates.at(place);
        // A header offers its fit while one of its assets has a position.
        if (asset.hasMapPosition() != previous.at(place).hasMapPosition())
            return false;
        const auto [begin, end]
            = std::equal_range(m_rowsOfPlace->cbegin(), m_rowsOfPlace->cend(), std::pair(place, 0),
                               [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto entry = begin; entry != end; ++entry) {
            const int row = entry->second;
            if (FleetAssetRowText::lineCount(asset, m_model->textOptions)
                != m_model->lineCounts[std::size_t(row)])
                return false;
            m_rows[row].asset = asset;
            first = std::min(first, row);
            last = std::max(last, row);
        }
    }
    if (last >= 0)
        m_model->rowsChanged(first, last);
    return true;
}

std::vector<std::pair<qsizetype, int>> FleetSidebarList::rowsOfPlaces() const
{
    QHash<QString, qsizetype> placeOf;
    placeOf.reserve(m_candidates.size());
    for (qsizetype place = 0; place < m_candidates.size(); ++place)
        placeOf.insert(m_candidates.at(place).id(), place);
    std::vector<std::pair<qsizetype, int>> rows;
    rows.reserve(std::size_t(m_rows.size()));
    for (int row = 0; row < m_rows.size(); ++row) {
        if (const std::optional<LiveMapAsset> &asset = m_rows.at(row).asset)
            rows.emplace_back(placeOf.value(asset->id(), -1), row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FleetSidebarList::setSearchResults(bool searchResults)
{
    m_searchResults = searchResults;
    setObjectName(searchResults ? u"map-assets-search"_s : u"map-assets-fleet"_s);
}

void FleetSidebarList::setShowClient(bool showClient)
{
    // The screen says so on every refresh; only a change redraws and
    // resizes rows.
    if (m_model->textOptions.showClient == showClient)
        return;
    m_model->linesCurrent = false;
    m_model->textOptions.showClient = showClient;
    m_model->refresh();
}

void FleetSidebarList::setAssetActions(bool available)
{
    m_model->assetActions = available;
    m_view->viewport()->update();
}

void FleetSidebarList::setFavourites(std::function<bool(const LiveMapAsset &)> isFavourite,
                                     std::function<bool(const LiveMapAsset &)> canToggle)
{
    m_model->isFavourite = std::move(isFavourite);
    m_canToggleFavourite = std::move(canToggle);
    m_view->viewport()->update();
}

void FleetSidebarList::setOpenAssetId(std::optional<QString> assetId)
{
    m_model->openAssetId = std::move(assetId);
    m_view->viewport()->update();
}

void FleetSidebarList::setEmptyMessage(const FleetEmptyMessage &message)
{
    m_emptyMessage = message;
    refreshMessageRows();
}

void FleetSidebarList::setDistanceError(std::optional<FleetDistanceErrorContent> error)
{
    m_distanceError = std::move(error);
    m_inputs.locationError = m_distanceError.has_value();
    rebuild();
}

void FleetSidebarList::setBlinkOn(bool on)
{
    if (m_model->blinkOn == on)
        return;
    m_model->blinkOn = on;
    m_view->viewport()->update();
}

void FleetSidebarList::setNow(const QDateTime &now)
{
    m_model->now = now;
    m_model->refresh();
}

void FleetSidebarList::setCollapsedGroups(const QStringList &keys)
{
    m_collapsed = CollapsedAssetGroups(keys);
    rebuild();
}

void FleetSidebarList::setSelection(const FleetMultiSelection &selection)
{
    m_selection = selection;
    m_view->viewport()->update();
}

int FleetSidebarList::rowOfKey(const QString &key) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->data(m_model->index(row), keyRole).toString() == key)
            return row;
    }
    return -1;
}

void FleetSidebarList::rebuild()
{
    QList<FleetListRow> rows = FleetListRows::build(m_candidates, m_inputs, m_collapsed);
    // The stream changes a few rows' contents a second and seldom their
    // places or heights: the view then keeps its layout of thousands of
    // rows and repaints what it shows.
    const bool placesKept = m_model->allCounted() && sameRows(m_rows, rows);
    std::vector<int> lines
        = placesKept ? m_model->countLines(rows, m_rows) : m_model->uncountedLines(rows);
    const bool inPlace = placesKept && lines == m_model->lineCounts;
    m_rows = std::move(rows);
    m_rowsOfPlace.reset();
    m_model->lineCounts = std::move(lines);
    m_model->linesCurrent = true;
    m_model->countsKept = true;
    if (inPlace) {
        m_model->refresh();
        return;
    }
    m_model->reset();
    refreshMessageRows();
}

void FleetSidebarList::refreshMessageRows()
{
    bool placed = false;
    for (int row = 0; row < m_rows.size(); ++row) {
        const FleetListRow &entry = m_rows.at(row);
        if (entry.kind != FleetListRow::Kind::distanceError
            && entry.kind != FleetListRow::Kind::empty)
            continue;
        m_view->setIndexWidget(m_model->index(row), messageWidget(entry));
        placed = true;
    }
    // The message rows take their widgets' heights.
    if (placed)
        m_view->doItemsLayout();
}

QWidget *FleetSidebarList::messageWidget(const FleetListRow &row)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    const auto label = [layout](const QString &text, bool heading = false) {
        auto *line = new QLabel(text);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        if (heading) {
            QFont font = line->font();
            font.setWeight(QFont::DemiBold);
            line->setFont(font);
        }
        layout->addWidget(line);
    };
    if (row.kind == FleetListRow::Kind::distanceError && m_distanceError) {
        box->setObjectName(u"map-distance-error"_s);
        label(m_distanceError->error);
        if (!m_distanceError->previousLocationNote.isEmpty())
            label(m_distanceError->previousLocationNote);
        auto *retry = new QPushButton(u"Retry location"_s);
        retry->setObjectName(u"map-distance-retry"_s);
        retry->setEnabled(m_distanceError->retryEnabled);
        connect(retry, &QPushButton::clicked, this, &FleetSidebarList::retryLocationRequested);
        layout->addWidget(retry, 0, Qt::AlignLeft);
    } else if (m_emptyMessage.favouritesWelcome) {
        box->setObjectName(u"map-empty-favourites"_s);
        label(m_emptyMessage.heading, true);
        label(m_emptyMessage.text);
        auto *buttons = new QHBoxLayout;
        auto *search = new QPushButton(u"Search fleet"_s);
        auto *all = new QPushButton(u"All assets"_s);
        all->setObjectName(u"map-empty-all-assets"_s);
        for (QPushButton *button : {search, all}) {
            button->setEnabled(m_emptyMessage.buttonsEnabled);
            buttons->addWidget(button);
        }
        buttons->addStretch();
        connect(search, &QPushButton::clicked, this, &FleetSidebarList::searchFleetRequested);
        connect(all, &QPushButton::clicked, this, &FleetSidebarList::allAssetsRequested);
        layout->addLayout(buttons);
    } else {
        box->setObjectName(u"map-empty-fleet"_s);
        label(m_emptyMessage.text.isEmpty() ? u"No assets match your filters."_s
                                            : m_emptyMessage.text);
    }
    return box;
}

FleetSidebarList::Zone FleetSidebarList::zoneAt(const QModelIndex &index,
                                                const QPoint &position) const
{
    const QRect rect = m_view->visualRect(index);
    const FleetListRow &row = m_rows.at(index.row());
    if (row.kind == FleetListRow::Kind::header) {
        if (headerButton(rect, 1).contains(position))
            return Zone::fit;
        if (row.categoryGroup && headerButton(rect, 2).contains(position))
            return Zone::categoryFilter;
        return Zone::row;
    }
    const bool selecting = m_selection.selectionMode();
    if (!selecting && m_model->assetActions && assetButton(rect, 1).contains(position))
        return Zone::actions;
    if (m_model->isFavourite && assetButton(rect, selecting ? 1 : 2).contains(position))
        return Zone::favourite;
    return Zone::row;
}

void FleetSidebarList::setCategoryDrops(FleetCategoryDropContext context)
{
    m_drops = std::move(context);
}

bool FleetSidebarList::pressOrMove(QMouseEvent *mouse)
{
    const QPoint position = mouse->position().toPoint();
    if (mouse->type() == QEvent::MouseButtonPress) {
        m_dragStart.reset();
        m_dragAsset.reset();
        const QModelIndex index = m_view->indexAt(position);
        if (mouse->button() != Qt::LeftButton || !index.isValid() || !m_drops.dragEnabled()
            || m_selection.selectionMode())
            return false;
        const FleetListRow &row = m_rows.at(index.row());
        if (row.asset && leadingRect(m_view->visualRect(index)).contains(position)) {
            m_dragStart = position;
            m_dragAsset = row.asset;
        }
        return false;
    }
    if (!m_dragStart || !(mouse->buttons() & Qt::LeftButton)
        || (position - *m_dragStart).manhattanLength() < QApplication::startDragDistance())
        return false;
    const LiveMapAsset asset = *m_dragAsset;
    const std::optional<QPoint> start = m_dragStart;
    m_dragStart.reset();
    m_dragAsset.reset();
    // The card hangs from the pointer where the thumbnail was grabbed.
    const QModelIndex index = m_view->indexAt(*start);
    const QPoint grabbed
        = index.isValid() ? *start - leadingRect(m_view->visualRect(index)).topLeft() : QPoint();
    setDraggedAsset(asset.id());
    auto *drag = new QDrag(m_view);
    const QString title = FleetAssetRowText::of(asset, {}, m_model->now).title;
    drag->setMimeData(new FleetCategoryDrag(asset.id(), title, m_drops.scopeKey, m_drops.owner));
    drag->setPixmap(mapCategoryDragCard(title, m_view->font(), m_view->devicePixelRatioF()));
    drag->setHotSpot(grabbed);
    const QPointer<FleetSidebarList> self(this);
    drag->exec(Qt::CopyAction);
    if (self)
        setDraggedAsset(std::nullopt);
    return true;
}

std::optional<QString> FleetSidebarList::draggedAssetId() const
{
    return m_model->draggedAssetId;
}

void FleetSidebarList::setDraggedAsset(std::optional<QString> assetId)
{
    m_model->draggedAssetId = std::move(assetId);
    m_view->viewport()->update();
}

bool FleetSidebarList::dragEvent(QEvent *event)
{
    auto *drop = static_cast<QDropEvent *>(event);
    const auto *drag = qobject_cast<const FleetCategoryDrag *>(drop->mimeData());
    if (!drag) {
        drop->ignore();
        return true;
    }
    if (event->type() == QEvent::DragEnter) {
        drop->acceptProposedAction();
        return true;
    }
    const QModelIndex index = m_view->indexAt(drop->position().toPoint());
    const FleetListRow *row = index.isValid() ? &m_rows.at(index.row()) : nullptr;
    const bool accepted = row && row->kind == FleetListRow::Kind::header && row->dropCategoryId
        && m_drops.accepts(*drag, *row->dropCategoryId);
    if (!accepted) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Copies: expanding the group rebuilds the rows.
    const QString categoryId = *row->dropCategoryId;
    const QString label = row->label;
    const QString groupKey = row->groupKey;
    if (event->type() == QEvent::Drop)
        Q_EMIT categoryDropped(drag->assetId(), categoryId, label);
    else if (row->collapsed)
        toggleGroup(groupKey);
    return true;
}

bool FleetSidebarList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return dragEvent(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
        return pressOrMove(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        m_dragStart.reset();
        m_dragAsset.reset();
        break;
    default:
        return false;
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint position = mouse->position().toPoint();
    const QModelIndex index = m_view->indexAt(position);
    if (!index.isValid())
        return false;
    const FleetListRow &row = m_rows.at(index.row());
    if (mouse->button() == Qt::RightButton && row.asset) {
        Q_EMIT assetMenuRequested(*row.asset, mouse->globalPosition().toPoint());
        return true;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    click(index.row(), zoneAt(index, position), mouse->modifiers());
    return true;
}

void FleetSidebarList::click(int rowIndex, Zone zone, Qt::KeyboardModifiers modifiers)
{
    if (rowIndex < 0 || rowIndex >= m_rows.size())
        return;
    const FleetListRow row = m_rows.at(rowIndex);
    if (row.kind == FleetListRow::Kind::header)
        clickHeader(row, zone);
    else if (row.asset)
        clickAsset(*row.asset, zone, modifiers);
}

void FleetSidebarList::clickHeader(const FleetListRow &row, Zone zone)
{
    if (zone == Zone::categoryFilter) {
        Q_EMIT categoryFilterRequested(row.filtering ? std::nullopt
                                                     : std::optional<QString>(row.groupKey));
        return;
    }
    if (zone == Zone::fit) {
        QList<MapPosition> positions;
        const QList<MapAssetGroup> groups = groupMapAssets(m_candidates, m_inputs.grouping,
                                                           m_inputs.metadata, m_inputs.myLocation);
        for (const MapAssetGroup &group : groups) {
            if (group.id != row.groupKey)
                continue;
            for (const LiveMapAsset &asset : group.assets) {
                if (asset.hasMapPosition())
                    positions.append(*asset.mapPosition());
            }
        }
        if (!positions.isEmpty())
            Q_EMIT fitRequested(positions);
        return;
    }
    toggleGroup(row.groupKey);
}

void FleetSidebarList::toggleGroup(const QString &groupKey)
{
    m_collapsed.toggle(groupKey);
    rebuild();
    Q_EMIT collapsedGroupsChanged(m_collapsed.keys());
}

QStringList FleetSidebarList::visibleAssetOrder() const
{
    QStringList order;
    for (const FleetListRow &row : m_rows) {
        if (row.asset)
            order.append(row.asset->id());
    }
    return order;
}

void FleetSidebarList::clickAsset(const LiveMapAsset &asset, Zone zone,
                                  Qt::KeyboardModifiers modifiers)
{
    if (zone == Zone::actions) {
        const QModelIndex index = m_model->index(rowOfKey(u"list-asset-"_s + asset.id()));
        const QRect button = assetButton(m_view->visualRect(index), 1);
        Q_EMIT assetMenuRequested(asset, m_view->viewport()->mapToGlobal(button.bottomLeft()));
        return;
    }
    if (zone == Zone::favourite) {
        if (!m_canToggleFavourite || m_canToggleFavourite(asset))
            Q_EMIT favouriteToggleRequested(asset);
        return;
    }
    if (m_searchResults) {
        const FleetAssetRowText text = FleetAssetRowText::of(asset, {}, m_model->now);
        const std::optional<QString> clientId = mapFleetAssetFacts(asset).clientId;
        Q_EMIT searchFilterChosen(
            MapFleetSearchFilter(u"asset"_s, asset.id(), text.title, clientId));
        return;
    }
    FleetClickModifier modifier = FleetClickModifier::none;
    if (modifiers & Qt::ShiftModifier)
        modifier = FleetClickModifier::extend;
    else if (modifiers & Qt::ControlModifier)
        modifier = FleetClickModifier::toggle;
    if (m_selection.click(asset.id(), modifier, visibleAssetOrder())
        == FleetRowClick::openDetails) {
        Q_EMIT assetOpened(asset);
        return;
    }
    m_view->viewport()->update();
    Q_EMIT selectionChanged(m_selection.selectedAssetIds());
}
