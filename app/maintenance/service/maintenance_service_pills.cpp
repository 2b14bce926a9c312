/*
 * Makes the text labels and coloured pills used for service rows, and clears the background of
 * scroll areas. Label colours are set through style sheets on the labels themselves.
 */
#include "app/maintenance/service/maintenance_service_pills.h"

#include "app/widgets/cv.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>

QLabel *maintenanceServiceLabel(const QString &text, QWidget *parent, bool muted, int size,
                                bool bold)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    // The colour is looked up on the parent and fixed at this moment; a later change needs another
    // call to maintenanceServiceTint.
    maintenanceServiceTint(label, muted ? CV::muted(parent) : CV::ink(parent));
    return label;
}

// Replaces the label's whole style sheet, so calling it on a pill would remove the background and
// padding. HexArgb keeps the colour's transparency: half-transparent red becomes #80ff0000.
void maintenanceServiceTint(QLabel *label, const QColor &colour)
{
    // A style sheet, not the palette: a style sheet above the label (a
    // row's button) would put the application's palette back.
    label->setStyleSheet(QStringLiteral("QLabel{color:%1}").arg(colour.name(QColor::HexArgb)));
}

QLabel *maintenanceServicePill(const QString &text, const QColor &colour, QWidget *parent,
                               int maximumWidth)
{
    auto *pill = new QLabel(parent);
    pill->setTextFormat(Qt::PlainText);
    QFont font = pill->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    pill->setFont(font);
    const QColor tint = CV::withAlpha(colour, 0.10);
    pill->setStyleSheet(QStringLiteral("QLabel{background:rgba(%1,%2,%3,%4);color:%5;"
                                       "border-radius:9px;padding:2px 8px}")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue())
                            .arg(tint.alphaF())
                            .arg(colour.name()));
    // The 16 is the sheet's horizontal padding, 8 pixels on either side. A maximum of 120 leaves
    // 104 for the text, and longer text ends in an ellipsis. The measuring font must be the one
    // set on the pill.
    const int room = maximumWidth - 16;
    pill->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
    pill->setMaximumWidth(maximumWidth);
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

// Call this after the scroll area has been given its content: QScrollArea::setWidget switches the
// content's background fill on again, and without content that step is skipped.
void maintenanceServiceSeeThrough(QScrollArea *scroll)
{
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    if (QWidget *content = scroll->widget())
        content->setAutoFillBackground(false);
}
