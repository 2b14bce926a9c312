/*
 * Builds the small widgets that tag views are put together from, empties layouts for a rebuild,
 * and implements a selectable, clickable row. The builder functions give each widget its parent,
 * which owns it, and an object name by which it can be found. Colours are taken from the theme
 * through a widget, when an icon is made or, for the row, at each paint.
 */
#include "app/bluetooth_tags/beacon_widgets.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace beaconWidgets {

QLabel *text(QWidget *parent, const QString &name, const QString &text, bool small)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Without this QLabel guesses the format and would render a platform text that looks like HTML
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (small) {
        QFont font = label->font();
        font.setPixelSize(12);
        label->setFont(font);
    }
    return label;
}

QWidget *heading(QWidget *parent, const QString &text, const QString &iconName)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"beacon-heading"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 2);
    line->setSpacing(6);
    if (!iconName.isEmpty())
        line->addWidget(icon(row, iconName, CV::accent(parent)));
    // The namespace is spelled out because the parameter called text hides the function of that
    // name.
    QLabel *label = beaconWidgets::text(row, u"beacon-heading-text"_s, text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    line->addWidget(label, 1);
    return row;
}

QPixmap iconPixmap(const QWidget *context, const QString &name, const QColor &colour, int size)
{
    const qreal ratio = context ? context->devicePixelRatioF() : 1;
    // The pixmap is sized in device pixels and then told its ratio, so painting goes on in logical
    // units: size 18 at a ratio of 1.5 gives 27 pixels, still drawn as 18.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, so it must be cleared before the icon is painted over
    // it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, size, size), name, colour, size);
    return pixmap;
}

QLabel *icon(QWidget *parent, const QString &name, const QColor &colour, int size)
{
    auto *label = new QLabel(parent);
    label->setPixmap(iconPixmap(parent, name, colour, size));
    label->setFixedSize(size, size);
    label->setObjectName(u"beacon-icon-"_s + name);
    return label;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text,
                    const QString &iconName)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    if (!iconName.isEmpty())
        button->setIcon(QIcon(iconPixmap(parent, iconName, CV::accent(parent), 16)));
    return button;
}

QProgressBar *progress(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(u"beacon-progress"_s);
    // Equal minimum and maximum put the bar in its busy state, with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    return bar;
}

void clear(QLayout *layout)
{
    // Taking the first item each time shifts the rest down, so the loop ends when the layout is
    // empty and takeAt returns null.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Views rebuild from their own controls' signals: a control goes
        // once its signal has returned, out of the tree at once.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout())
            clear(inner);
        // Deleting a widget's item leaves the widget itself alone. A nested layout is its own
        // item, so this frees it, which is why it must be emptied first.
        delete item;
    }
}

} // namespace beaconWidgets

BeaconRow::BeaconRow(QWidget *parent)
    : QFrame(parent)
{ }

void BeaconRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void BeaconRow::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BeaconRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row does not count, so a press can be abandoned by dragging away. The
    // base handler still runs after the signal, so a slot must not delete the row directly;
    // deferred deletion, as in clear, keeps it alive until then.
    if (m_clickable && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void BeaconRow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Selection changes both the tint and its strength: accent at 14 percent, against the ink
    // colour at 4 percent.
    QColor fill = m_selected ? CV::accent(this) : CV::ink(this);
    fill.setAlphaF(m_selected ? 0.14 : 0.04);
    painter.setBrush(fill);
    QColor edge = m_selected ? CV::accent(this) : CV::border(this);
    painter.setPen(QPen(edge, 1));
    // The half pixel inset centres the one pixel outline inside the widget; on the bare rectangle
    // half of it would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QFrame::paintEvent(event);
}
