/*
 * Builds the pieces the hub screens share: the accent colour, the busy bar and the plain-text
 * label.
 */
#include "app/native_hub/screens/native_hub_theme.h"

#include "app/widgets/cv.h"

#include <QLabel>
#include <QProgressBar>

QColor nativeNotificationAccent(const QWidget *context)
{
    return CV::of(context) == CVTheme::light ? CV::accent(context) : QColor(Qt::white);
}

QProgressBar *nativeHubBusyBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // Equal ends make Qt show a moving bar, as no amount of progress is known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

QLabel *nativeHubPlainLabel(const CVTextStyle &style, const QString &text, QWidget *parent)
{
    QLabel *label = style.label(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
