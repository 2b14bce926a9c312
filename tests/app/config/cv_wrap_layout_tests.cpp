/*
 * Runs a wrapping layout on real widgets and compares the places it gives them. Each row of the
 * table gets a fresh host and layout: the settings go in first, then the items, then the height
 * for the width is asked and the geometry applied. The second test asks for the sizes the layout
 * reports when no width is given.
 */
#include "app/widgets/cv_wrap_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// An item that may be squeezed below its natural width, down to `minimum`.
class Squeezable : public QWidget
{
public:
    // Only the minimum width is set, so the layout may choose any width from there up. The other
    // items have a fixed size and cannot give way.
    Squeezable(QSize hint, int minimum)
        : m_hint(hint)
    {
        setMinimumWidth(minimum);
    }
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

struct Item
{
    QSize size;
    bool hidden = false;
    std::optional<int> squeezableTo = std::nullopt;
};

struct Case
{
    // The fields from `centred` on have defaults, so a row names them only up to the last one it
    // changes. A runHeight of 0 leaves the height to the tallest item.
    const char *name;
    QList<Item> items;
    int width;
    QList<QRect> expected; // One a shown item, in order.
    int height;
    bool centred = false;
    int spacing = 10;
    int runSpacing = 4;
    int runHeight = 0;
    QMargins margins = {};
};

TEST(CVWrapLayout, placesItemsInRunsForEachWidth)
{
    // At 250 wide, two chips and a gap take 210 and a third would need 320, so it wraps. Centred,
    // the runs start at (250 - 210) / 2 = 20 and (250 - 100) / 2 = 75. The second run is at 20 + 4
    // = 24, which makes 44 in all.
    const QSize chip(100, 20);
    // With runs of 36 in a width of 80, 36 + 20 fits and another 36 does not. The item of 20 sits
    // at (36 - 20) / 2 = 8, and the one of 50 is cut to 36. Margins of 5 leave 190 of 200, too
    // little for two chips.
    const QList<Case> cases {
        {"centred, wrapping",
         {{chip}, {chip}, {chip}},
         250,
         {{20, 0, 100, 20}, {130, 0, 100, 20}, {75, 24, 100, 20}},
         44,
         true},
        {"at the left, wrapping",
         {{chip}, {chip}, {chip}},
         250,
         {{0, 0, 100, 20}, {110, 0, 100, 20}, {0, 24, 100, 20}},
         44},
        {"one full run, centred",
         {{chip}, {chip}, {chip}},
         320,
         {{0, 0, 100, 20}, {110, 0, 100, 20}, {220, 0, 100, 20}},
         20,
         true},
        {"a hidden item takes no room",
         {{chip}, {chip, true}, {chip}},
         250,
         {{0, 0, 100, 20}, {110, 0, 100, 20}},
         20},
        {"a run is as high as its tallest item",
         {{chip}, {QSize(50, 30)}, {chip}},
         200,
         {{0, 0, 100, 20}, {110, 0, 50, 30}, {0, 34, 100, 20}},
         54},
        {"too wide for the run: squeezed",
         {{chip}, {QSize(300, 20), false, 120}},
         250,
         {{0, 0, 100, 20}, {0, 24, 250, 20}},
         44},
        {"never below its minimum",
         {{chip}, {QSize(300, 20), false, 120}},
         100,
         {{0, 0, 100, 20}, {0, 24, 120, 20}},
         44},
        {"runs of a set height centre their items",
         {{QSize(36, 36)}, {QSize(20, 20)}, {QSize(36, 50), false, 36}},
         80,
         {{0, 0, 36, 36}, {36, 8, 20, 20}, {0, 36, 36, 36}},
         72,
         false,
         0,
         0,
         36},
        {"inside the margins",
         {{chip}, {chip}},
         200,
         {{5, 5, 100, 20}, {5, 29, 100, 20}},
         54,
         false,
         10,
         4,
         0,
         QMargins(5, 5, 5, 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto *layout = new CVWrapLayout(c.spacing, c.runSpacing, &host);
        layout->setCentred(c.centred);
        layout->setRunHeight(c.runHeight);
        layout->setContentsMargins(c.margins);
        QList<QWidget *> shown;
        for (const Item &item : c.items) {
            QWidget *widget
                = item.squeezableTo ? new Squeezable(item.size, *item.squeezableTo) : new QWidget;
            if (!item.squeezableTo)
                widget->setFixedSize(item.size);
            layout->addWidget(widget);
            // The host is never shown, so no item is on screen. What counts as hidden here is an
            // explicit hide().
            if (item.hidden)
                widget->hide();
            else
                shown.append(widget);
        }
        EXPECT_EQ(layout->heightForWidth(c.width), c.height);
        layout->setGeometry(QRect(0, 0, c.width, c.height));
        // The loop below indexes both lists, so differing lengths must end the test.
        ASSERT_EQ(shown.size(), c.expected.size());
        for (qsizetype i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i]->geometry(), c.expected[i]) << "item " << i;
    }
}

TEST(CVWrapLayout, naturalSizeIsOneRunOfTheShownItems)
{
    QWidget host;
    auto *layout = new CVWrapLayout(10, 4, &host);
    QList<QWidget *> items;
    for (const QSize size : {QSize(100, 20), QSize(140, 30), QSize(60, 24)}) {
        auto *item = new QWidget;
        item->setFixedSize(size);
        layout->addWidget(item);
        items.append(item);
    }
    items[1]->hide();
    // The hidden item counts for nothing: 100 + 10 + 60 = 170 wide, and 24 high after the taller
    // of the other two. The minimum is as wide as the widest shown item.
    EXPECT_EQ(layout->sizeHint(), QSize(170, 24));
    EXPECT_EQ(layout->minimumSize(), QSize(100, 24));

    layout->setRunHeight(36);
    EXPECT_EQ(layout->sizeHint(), QSize(170, 36));
    EXPECT_EQ(layout->minimumSize(), QSize(100, 36));
}

} // namespace
