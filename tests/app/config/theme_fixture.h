/*
 * Gives a test a known theme and, for glass, a real wallpaper file to draw. Theme and wallpaper
 * are values shared by the whole process, so they are cleared on both sides of each test. A
 * derived fixture with its own SetUp has to call this one.
 */
#pragma once

#include "app/widgets/cv_theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

// Every test starts and ends with no theme choice and no wallpaper, as the app
// does before its cache answers.
class ThemeTest : public ::testing::Test
{
protected:
    void SetUp() override { resetTheme(); }
    void TearDown() override { resetTheme(); }

    static void resetTheme()
    {
        platformTheme().setValue(std::nullopt);
        platformWallpaper().setValue(std::nullopt);
    }

    // A photographic-looking wallpaper file: a dusk gradient with soft lights.
    QString makeWallpaper(const QColor &top = QColor(0x1d, 0x3b, 0x6e),
                          const QColor &bottom = QColor(0x8a, 0x4f, 0x7d))
    {
        QImage image(960, 600, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, image.height());
        sky.setColorAt(0, top);
        sky.setColorAt(1, bottom);
        painter.fillRect(image.rect(), sky);
        // Centre and radius of each light. The first entry spells out the tuple, which settles the
        // type of the bare lists after it.
        for (const auto &[x, y, r] : {std::tuple {220, 180, 160}, {700, 380, 220}, {480, 90, 90}}) {
            QRadialGradient light(x, y, r);
            light.setColorAt(0, QColor(255, 214, 170, 150));
            light.setColorAt(1, QColor(255, 214, 170, 0));
            painter.fillRect(image.rect(), light);
        }
        // The painter has to be done with the image before it is saved.
        painter.end();
        // The counter gives each wallpaper its own path, starting at 1, so a second one does not
        // overwrite the first.
        const QString path = m_files.filePath(QStringLiteral("wallpaper-%1.png").arg(++m_count));
        image.save(path);
        return path;
    }

    void useTheme(CVTheme theme, bool withWallpaper)
    {
        // Set before the theme, so that the wallpaper is already there when glass is chosen.
        platformWallpaper().setValue(withWallpaper ? std::optional(makeWallpaper()) : std::nullopt);
        platformTheme().setValue(theme);
    }

private:
    // Removed with its files when the fixture is destroyed, which is after TearDown has cleared
    // the wallpaper.
    QTemporaryDir m_files;
    int m_count = 0;
};
