#include "app/maintenance/rules/maintenance_rule_widgets.h"

#include "app/widgets/cv_icon.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

QIcon maintenanceRuleIcon(const QString &name, const QColor &colour, int size)
{
    QPixmap pixmap(QSize(size * 2, size * 2));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, size, size), name, colour, size);
    return QIcon(pixmap);
}

QLabel *maintenanceRuleLabel(const QString &text, QWidget *parent, qreal pointSize, int weight)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}
