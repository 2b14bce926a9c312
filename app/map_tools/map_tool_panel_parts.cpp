/*
 * Makes the labels, dividers and title rows of the map tools' panels, each a new widget under the
 * parent passed in; the title row builds its heading with mapPanelLabel.
 */
#include "app/map_tools/map_tool_panel_parts.h"

#include "app/widgets/cv_icon_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

QLabel *mapPanelLabel(const QString &text, int pixelSize, bool strong, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a name containing "<b>" could be shown as
    // markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(strong ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kMapPanelInk);
    label->setPalette(palette);
    return label;
}

QFrame *mapPanelDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // An alpha of 46 out of 255 is white at about 18 %.
    line->setStyleSheet(u"background: rgba(255,255,255,46); border: none;"_s);
    return line;
}

QWidget *mapPanelHeader(const QString &title, const QString &closeKey, const QString &closeTooltip,
                        std::function<void()> onClose, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 8, 4);
    row->addWidget(mapPanelLabel(title, 17, true, header), 1);
    auto *close = new CVIconButton(u"close"_s, closeTooltip, QSize(36, 36), 18, header);
    close->setObjectName(closeKey);
    close->setColour(kMapPanelInk);
    // The header is the connection's context, so the callback goes with it. Calling an empty
    // std::function would throw, hence the test.
    QObject::connect(close, &CVIconButton::clicked, header, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    row->addWidget(close);
    return header;
}
