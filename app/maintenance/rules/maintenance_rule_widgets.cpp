/*
 * Builds the labels and the card frame that the rule screens share. The two wrapping variants both
 * start from maintenanceRuleLabel, so size, weight and the plain text format are set in one place
 * before wrapping and colour are added.
 */
#include "app/maintenance/rules/maintenance_rule_widgets.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"

#include <QFrame>
#include <QLabel>

QLabel *maintenanceRuleLabel(const QString &text, QWidget *parent, qreal pointSize, int weight)
{
    auto *label = new QLabel(text, parent);
    // Rule titles and descriptions come from the platform: shown as they
    // are, never read as markup. Callers that compose markup ask for it.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

QLabel *maintenanceRuleWrapped(const QString &text, QWidget *parent, qreal pointSize, int weight,
                               const QColor &colour)
{
    QLabel *label = maintenanceRuleLabel(text, parent, pointSize, weight);
    label->setWordWrap(true);
    // An invalid colour, which is the default argument, leaves the label with the text colour it
    // already has.
    if (colour.isValid())
        setMaintenanceTextColour(label, colour);
    return label;
}

QLabel *maintenanceRuleText(const QString &text, QWidget *parent, qreal pointSize, int weight,
                            const QColor &colour)
{
    QLabel *label = maintenanceRuleLabel(text, parent, pointSize, weight);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setMaintenanceTextColour(label, colour);
    return label;
}

QFrame *maintenanceRulePanelCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    // The style sheet selects by this name, so frames nested in the card under other names do not
    // pick up its background and border.
    card->setObjectName(QStringLiteral("panel"));
    card->setStyleSheet(
        QStringLiteral("QFrame#panel{background:%1;border:1px solid %2;border-radius:12px}")
            .arg(CV::cardColour(parent).name(), CV::border(parent).name()));
    return card;
}
