#pragma once

#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <chrono>
#include <string>

namespace theme_switch {

// The colour a label's text shows in, as "#aarrggbb": its palette's, or
// none when a style sheet fixes it (a tone colour, white on a header).
inline std::string paletteInk(const QLabel *label)
{
    if (!label->styleSheet().isEmpty())
        return {};
    return label->palette().color(QPalette::WindowText).name(QColor::HexArgb).toStdString();
}

inline std::string nameOf(const QColor &colour)
{
    return colour.name(QColor::HexArgb).toStdString();
}

inline const QLabel *visibleLabel(const QWidget *screen, const QString &text)
{
    for (const QLabel *label : screen->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text() == text)
            return label;
    }
    return nullptr;
}

// Switches the app from light to dark while `screen` is open, as the
// account menu's theme selector does, and checks that `title` (shown in
// the theme's `role` colour) and every other visible text left the light
// theme's ink and muted colours behind.
inline void expectTextsFollowADarkSwitch(const QWidget *screen, const QString &title,
                                         QColor CVTokens::*role = &CVTokens::ink)
{
    const CVTokens light = CVTokens::resolve(CVTheme::light, false);
    const CVTokens dark = CVTokens::resolve(CVTheme::dark, false);
    // Widgets added to a shown layout show on a later turn.
    awaitCondition([&] { return visibleLabel(screen, title) != nullptr; });
    const QLabel *before = visibleLabel(screen, title);
    ASSERT_TRUE(before) << "no label " << title.toStdString();
    ASSERT_EQ(paletteInk(before), nameOf(light.*role)) << "the screen opens in light";

    platformTheme().setValue(CVTheme::dark);
    // Rebuilds on a palette change run from the event loop.
    awaitCondition([] { return false; }, std::chrono::milliseconds(200));

    awaitCondition([&] { return visibleLabel(screen, title) != nullptr; });
    const QLabel *after = visibleLabel(screen, title);
    ASSERT_TRUE(after) << "no label " << title.toStdString() << " after the switch";
    EXPECT_EQ(paletteInk(after), nameOf(dark.*role)) << title.toStdString();
    for (const QLabel *label : screen->findChildren<QLabel *>()) {
        const std::string ink = label->isVisible() ? paletteInk(label) : std::string();
        EXPECT_FALSE(ink == nameOf(light.ink) || ink == nameOf(light.muted))
            << '"' << label->text().toStdString() << "\" keeps the light theme's colour";
    }
}

} // namespace theme_switch
