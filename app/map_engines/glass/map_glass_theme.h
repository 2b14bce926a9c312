#pragma once

#include <QPointer>
#include <QWidget>

// Makes what floats over the map read as glass: below it the CV tokens are
// the glass theme's with glass rendering on, the frosted blur off (the
// surface blurs already) and no wallpaper painted, and Qt's own buttons draw
// white (white at 38 % while disabled; outlined buttons with a white border
// at 50 %).
class MapGlassTheme : public QWidget
{
    Q_OBJECT
public:
    explicit MapGlassTheme(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

private:
    QPointer<QWidget> m_child;
};
