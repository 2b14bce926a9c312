#pragma once

#include "app/widgets/cv_theme.h"

#include <QWidget>

#include <optional>

class BrandLogo;
class CVProgressIndicator;

// What the app shows while it starts: the brand logo and a spinner on the
// theme's page colour. Without a forced theme it follows the app-wide theme
// (in a host that paints the wallpaper); with one, it draws in that theme
// without glass.
class BrandSplash : public QWidget
{
    Q_OBJECT

public:
    explicit BrandSplash(std::optional<CVTheme> theme = {}, QWidget *parent = nullptr);

    // The largest its logo is drawn, for preloadBrandLogo().
    static QSize logoBounds() { return {300, 64}; }

    BrandLogo *logo() const { return m_logo; }
    CVProgressIndicator *indicator() const { return m_indicator; }

private:
    BrandLogo *m_logo = nullptr;
    CVProgressIndicator *m_indicator = nullptr;
};
