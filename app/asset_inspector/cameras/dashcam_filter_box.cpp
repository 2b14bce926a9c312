/*
 * Recolours the combo box's menu each time it opens and shortens the text of the first choice in
 * the closed field. Neither step touches the items, so the menu and the current index keep their
 * own values.
 */
#include "app/asset_inspector/cameras/dashcam_filter_box.h"

#include "app/map_engines/native_map_metrics.h"
#include "app/widgets/cv.h"

#include <QAbstractItemView>
#include <QStylePainter>

using namespace Qt::StringLiterals;

void DashcamFilterBox::showPopup()
{
    // The menu is a window of its own, so it inherits no theme: colour it
    // each time, as the theme may have changed since.
    const QColor surface = NativeMapMetrics::menuSurface(this);
    const QColor ink = CV::ink(this);
    const QColor accent = CV::accent(this);
    // An alpha of 51 out of 255 makes the selection 20% accent; HexArgb is needed to keep that
    // alpha in the text.
    view()->setStyleSheet(
        u"QAbstractItemView { background: %1; color: %2; border: none;"
        " selection-background-color: %3; selection-color: %2; }"_s.arg(
            surface.name(), ink.name(),
            QColor(accent.red(), accent.green(), accent.blue(), 51).name(QColor::HexArgb)));
    // The view sits inside a popup container, which the style sheet on the view does not colour.
    QPalette palette = view()->parentWidget()->palette();
    palette.setColor(QPalette::Window, surface);
    palette.setColor(QPalette::Base, surface);
    view()->parentWidget()->setPalette(palette);
    QComboBox::showPopup();
}

void DashcamFilterBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Changes only this paint's copy of the text.
    if (currentIndex() == 0)
        option.currentText = u"All"_s;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
