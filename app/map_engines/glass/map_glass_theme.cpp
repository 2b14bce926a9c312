/*
 * Wraps one widget in a margin-free layout and turns everything below it to glass through three
 * separate channels: the CV theme scope, the palette and a style sheet.
 */
#include "app/map_engines/glass/map_glass_theme.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MapGlassTheme::MapGlassTheme(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    CVThemeScope::attach(this, {CVTheme::glass, true, false, true});
    QPalette palette = CV::materialTheme(CVTheme::glass, true).palette();
    palette.setColor(QPalette::ButtonText, Qt::white);
    // Alpha 97 of 255 is about 0.38; the disabled rule in the style sheet below repeats the
    // number, so the two must change together.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 97));
    setPalette(palette);
    setStyleSheet(
        u"QPushButton, QToolButton { color: white; }"
        "QPushButton:disabled, QToolButton:disabled { color: rgba(255, 255, 255, 97); }"
        "QPushButton[outlined=\"true\"] { border: 1px solid rgba(255, 255, 255, 128); }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}
