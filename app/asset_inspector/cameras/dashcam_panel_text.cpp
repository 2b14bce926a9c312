/*
 * Builds the text label and the information card that give the cameras tab a uniform look; the
 * card makes its title and text with the label function. Both hand the new widget to the given
 * parent.
 */
#include "app/asset_inspector/cameras/dashcam_panel_text.h"

#include "app/asset_inspector/cameras/dashcam_icon_label.h"
#include "app/widgets/cv_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QLabel *dashcamLabel(QWidget *parent, const QString &name, const QString &value, bool strong,
                     bool small)
{
    auto *label = new QLabel(value, parent);
    label->setObjectName(name);
    // Plain text keeps markup in a value, such as a server message, from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    if (strong)
        font.setWeight(QFont::DemiBold);
    // Scales the inherited size, so 10 pt becomes 8.8 pt.
    if (small)
        font.setPointSizeF(font.pointSizeF() * 0.88);
    label->setFont(font);
    return label;
}

QWidget *dashcamMessageCard(const QString &icon, const QString &title, const QString &text,
                            QWidget *action, QWidget *parent)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new DashcamIconLabel(icon, 22, content), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->addWidget(dashcamLabel(content, u"dashcam-card-title"_s, title, true));
    lines->addWidget(dashcamLabel(content, u"dashcam-card-text"_s, text));
    if (action) {
        // The card takes `action` over, so it is destroyed with the content.
        action->setParent(content);
        lines->addWidget(action, 0, Qt::AlignLeft);
    }
    // The stretch of 1 gives the text all the width the icon leaves.
    row->addLayout(lines, 1);
    auto *card = new CVCard(content, parent);
    card->setObjectName(u"dashcam-card"_s);
    return card;
}
