#include "app/history/controls/history_chip.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kIconSize = 16;
constexpr int kPadding = 10;
constexpr int kHeight = 30;

} // namespace

HistoryChip::HistoryChip(const QString &text, const QString &iconName, QColor iconColour,
                         QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
    , m_iconColour(iconColour)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HistoryChip::checkStateSet()
{
    QAbstractButton::checkStateSet();
    updateGeometry();
}

void HistoryChip::nextCheckState()
{
    QAbstractButton::nextCheckState();
    updateGeometry();
}

void HistoryChip::setIcon(const QString &iconName, QColor colour)
{
    m_iconName = iconName;
    m_iconColour = colour;
    update();
}

void HistoryChip::setOnDarkPanel(bool dark)
{
    m_dark = dark;
    update();
}

QSize HistoryChip::sizeHint() const
{
    const int iconWidth = m_iconName.isEmpty() ? 0 : kIconSize + 6;
    const int checkWidth = isCheckable() && isChecked() ? kIconSize + 2 : 0;
    return {kPadding * 2 + iconWidth + checkWidth + fontMetrics().horizontalAdvance(text()),
            kHeight};
}

void HistoryChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = m_dark ? QColor(Qt::white) : CV::ink(this);
    const QColor border = m_dark ? QColor(255, 255, 255, 70) : CV::border(this);
    const QColor accent = m_dark ? QColor::fromRgba(0xFF00A2FF) : CV::accent(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    const bool on = isCheckable() && isChecked();
    QColor fill = on ? accent : QColor(Qt::transparent);
    if (on)
        fill.setAlpha(70);
    if (underMouse() && isEnabled())
        fill = fill.alpha() ? fill.lighter(120) : QColor(ink.red(), ink.green(), ink.blue(), 20);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(on ? accent : border, 1));
    painter.drawPath(shape);
    if (hasFocus()) {
        painter.setPen(QPen(accent, 2));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    qreal x = kPadding;
    const qreal middle = height() / 2.0;
    if (on) {
        paintCVIcon(painter, QRectF(x, middle - kIconSize / 2.0, kIconSize, kIconSize),
                    QStringLiteral("check"), ink, kIconSize);
        x += kIconSize + 2;
    }
    if (!m_iconName.isEmpty()) {
        paintCVIcon(painter, QRectF(x, middle - kIconSize / 2.0, kIconSize, kIconSize), m_iconName,
                    m_iconColour.isValid() ? m_iconColour : ink, kIconSize);
        x += kIconSize + 6;
    }
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, width() - x - kPadding + 2, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

HistoryWrapLayout::HistoryWrapLayout(int spacing, int runSpacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

HistoryWrapLayout::~HistoryWrapLayout()
{
    qDeleteAll(m_items);
}

void HistoryWrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *HistoryWrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int HistoryWrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize HistoryWrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

QSize HistoryWrapLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        width += item->sizeHint().width() + (width ? m_spacing : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void HistoryWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// An item wider than the run gets the run's width and no more: it is
// squeezed rather than cut at the edge or painted over its neighbour.
QSize HistoryWrapLayout::itemSize(const QLayoutItem *item, int runWidth)
{
    const QSize hint = item->sizeHint();
    return {std::max(item->minimumSize().width(), std::min(runWidth, hint.width())), hint.height()};
}

int HistoryWrapLayout::arrange(const QRect &rect, bool apply) const
{
    // Runs first, then their places: a centred run needs its width.
    QList<QList<QLayoutItem *>> runs(1);
    QList<int> widths(1, 0);
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = itemSize(item, rect.width()).width();
        if (!runs.last().isEmpty() && widths.last() + m_spacing + width > rect.width()) {
            runs.append(QList<QLayoutItem *>());
            widths.append(0);
        }
        widths.last() += (runs.last().isEmpty() ? 0 : m_spacing) + width;
        runs.last().append(item);
    }
    int y = rect.y();
    for (qsizetype run = 0; run < runs.size(); ++run) {
        int x = rect.x() + (m_centred ? std::max(0, (rect.width() - widths[run]) / 2) : 0);
        int height = 0;
        for (QLayoutItem *item : runs[run]) {
            const QSize size = itemSize(item, rect.width());
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + m_spacing;
            height = std::max(height, size.height());
        }
        y += height + (run + 1 < runs.size() ? m_runSpacing : 0);
    }
    return y - rect.y();
}
