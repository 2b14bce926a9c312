/*
 * Makes the small widgets that the notifications dialog is put together from, such as cards, round
 * icons, buttons, the empty note and section headings. Each one is created with a parent, so Qt
 * deletes it along with that parent. Theme colours are looked up through the parent when the
 * widget is built and written into its style sheet.
 */
#include "app/maintenance/service/maintenance_rule_notification_views_p.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/service/maintenance_service_pills.h"
#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace MaintenanceRuleNotificationsPrivate {

// QColor::name() gives only red, green and blue by default, so translucent fills need this form to
// keep their alpha in a style sheet.
QString colourSheet(const QColor &colour)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF());
}

// The name becomes part of the style sheet selector, so it must be valid there as an id. Without
// it the border would also be drawn around labels inside the card, since QLabel is itself a
// QFrame.
QFrame *card(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;"
                                        "border-radius:12px}")
                             .arg(name, CV::cardColour(parent).name(), CV::border(parent).name()));
    return frame;
}

QLabel *iconLabel(const QString &icon, const QColor &colour, QWidget *parent, int size)
{
    auto *label = new QLabel(parent);
    label->setPixmap(maintenanceIcon(icon, colour, size).pixmap(size, size));
    // Leaves 6 pixels around the icon on each side. A size of 16 gives a 28-pixel square, and the
    // radius of 14 set below makes it a circle.
    label->setFixedSize(size + 12, size + 12);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px")
                             .arg(colourSheet(CV::withAlpha(colour, 0.12)))
                             .arg((size + 12) / 2));
    return label;
}

QPushButton *textButton(const QString &label, const QString &name, QWidget *parent, bool filled)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(name);
    button->setStyleSheet(maintenanceButtonSheet(parent, filled));
    return button;
}

QWidget *emptyNote(const QString &message, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("maintenance-notifications-empty"));
    box->setStyleSheet(QStringLiteral("QFrame#maintenance-notifications-empty{background:%1;"
                                      "border-radius:12px}")
                           .arg(CV::field(parent).name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 18, 16, 18);
    // This stretch and the one at the end share the spare width, which centres the bell and the
    // message.
    row->addStretch();
    auto *bell = new QLabel(box);
    bell->setPixmap(maintenanceIcon(QStringLiteral("notifications_none"), CV::muted(parent), 18)
                        .pixmap(18, 18));
    row->addWidget(bell);
    QLabel *label = maintenanceServiceLabel(message, box, true);
    label->setWordWrap(false);
    row->addWidget(label);
    row->addStretch();
    return box;
}

QWidget *sectionTitle(const QString &title, qsizetype count, QWidget *parent, QWidget *trailing)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(maintenanceServiceLabel(title, row, false, 15, true));
    layout->addWidget(maintenanceServicePill(QString::number(count), CV::muted(parent), row));
    layout->addStretch();
    // The trailing widget is optional. Adding it to the layout makes the row its parent, so the
    // row owns it from then on.
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// Columns have one gap of 10 pixels fewer than their number, which must be at least 1. A width of
// 700 in 4 columns gives (700 - 30) / 4 = 167, and the division drops the 2 pixels left over.
int columnWidth(int width, int columns)
{
    return (width - (columns * 10 - 10)) / columns;
}

} // namespace MaintenanceRuleNotificationsPrivate
