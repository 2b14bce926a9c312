#pragma once

#include "app/widgets/cv_theme.h"

#include <QWidget>

// A rounded card drawn in a theme of its own (the workspace window's, not
// necessarily the app's): a CV theme scope for its content, the matching
// palette for Qt's widgets, the theme's card colour, and in glass a frosted
// backdrop with a hairline border.
class ProfileThemeSurface : public QWidget
{
    Q_OBJECT

public:
    ProfileThemeSurface(CVTheme theme, qreal radius, QWidget *parent = nullptr);

    CVTheme theme() const { return m_theme; }
    // A surface whose content is set aside paints nothing.
    void setPainted(bool painted);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CVTheme m_theme;
    qreal m_radius;
    bool m_painted = true;
};
