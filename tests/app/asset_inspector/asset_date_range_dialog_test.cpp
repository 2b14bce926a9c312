// The pages' date-range picker: which ranges it lets through, and that it
// paints the theme's surface over a host that paints its own.
#include "app/asset_inspector/asset_date_range_dialog.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 12, 19);

} // namespace

TEST(AssetDateRangeDialogTest, AnEndBeforeTheStartCannotBeChosen)
{
    struct Case
    {
        QDate start;
        QDate end;
        bool valid;
    };
    const Case cases[] = {
        {kToday, kToday, true},
        {kToday.addDays(-30), kToday, true},
        {kToday, kToday.addDays(-1), false},
        // Outside the selectable days: clamped to 1 January 2000 and today.
        {QDate(1999, 12, 31), kToday.addDays(5), true},
    };
    for (const Case &c : cases) {
        AssetDateRangeDialog dialog(c.start, c.end, kToday, u"Choose up to 31 calendar days"_s);
        dialog.show();
        const auto *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        EXPECT_EQ(ok->isEnabled(), c.valid) << c.start.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dialog.findChild<QLabel *>(u"asset-date-range-invalid"_s)->isVisible(), !c.valid);
        EXPECT_GE(dialog.start(), QDate(2000, 1, 1));
        EXPECT_LE(dialog.end(), kToday);
    }
}

TEST(AssetDateRangeDialogTest, ItPaintsTheThemesSurfaceOverAHostThatPaintsItsOwn)
{
    // As the live map's dark asset panel: its sheet colours every label,
    // the palette stays the application's.
    QWidget page;
    page.setPalette(CV::materialTheme(CVTheme::light).palette());
    page.setStyleSheet(u"QLabel { color: #f4f6f8; }"_s);
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        platformTheme().setValue(theme);
        AssetDateRangeDialog dialog(kToday, kToday, kToday, u"Choose up to 92 calendar days"_s,
                                    &page);
        dialog.show();
        const QImage shot = dialog.grab().toImage();
        EXPECT_EQ(shot.pixelColor(2, 2), CV::materialTheme(theme).palette().window().color())
            << static_cast<int>(theme);
    }
    platformTheme().setValue(CVTheme::light);
}
