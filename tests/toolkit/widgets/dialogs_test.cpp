/*
 * Shows modal dialogs and sheets over a navigator in a 400 by 300 window and checks where their
 * content lands and what their tasks yield. The fixture pushes a home page first, so a popup is
 * never the first route and can be popped. A popup then ends by a pop from inside its content, a
 * click on the barrier or Escape, and the awaited task tells which: the popped value or null.
 */
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include "tests/support/async.h"
#include "tests/toolkit/widgets/widget_test_support.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

// The size hint is fixed, so the expected rectangles can be worked out by hand.
class FixedHintWidget : public QWidget
{
public:
    explicit FixedHintWidget(QSize hint)
        : m_hint(hint)
    { }
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

class DialogsTest : public ::testing::Test
{
protected:
    DialogsTest()
    {
        // Without margins the navigator fills the window, so its coordinates run over the full 400
        // by 300.
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window.resize(400, 300);
        // A widget counts as visible only when its window is shown too, so this must come before
        // the visibility checks.
        window.show();
        navigator->push(new Route("home", home));
    }

    // Adding the navigator to the layout makes it a child of the window, which deletes it.
    QWidget window;
    Navigator *navigator = new Navigator;
    QWidget *home = new QWidget;
};

TEST_F(DialogsTest, aDialogCompletesWithTheValueItsContentPops)
{
    auto *content = new FixedHintWidget({200, 100});
    auto result = showModalDialog(home, content, {.routeName = "confirm"});

    ASSERT_EQ(navigator->currentRoute()->name(), "confirm");
    EXPECT_TRUE(navigator->currentRoute()->isPopup());
    EXPECT_TRUE(content->isVisible());
    EXPECT_TRUE(home->isVisible());
    // Centred both ways: (400 - 200) / 2 = 100 and (300 - 100) / 2 = 100.
    EXPECT_EQ(content->geometry(), QRect(100, 100, 200, 100));

    Navigator::of(content)->pop(42);

    EXPECT_EQ(awaitTask(std::move(result)), QVariant(42));
}

TEST_F(DialogsTest, theBarrierDismissesWithNullOnlyWhenAllowed)
{
    auto *content = new FixedHintWidget({200, 100});
    auto result = showModalDialog(home, content, {.barrierDismissible = false});
    clickAt(navigator, {5, 5});
    // Only a second route makes this true, so the dialog has outlived the click at (5, 5), outside
    // its content.
    ASSERT_TRUE(navigator->canPop());

    auto *other = new FixedHintWidget({200, 100});
    auto dismissible = showModalDialog(home, other);
    clickAt(navigator, {200, 150});
    ASSERT_EQ(navigator->routes().size(), 3) << "a click on the content is not on the barrier";
    clickAt(navigator, {5, 5});

    EXPECT_TRUE(awaitTask(std::move(dismissible)).isNull());
    EXPECT_EQ(navigator->routes().size(), 2);
    // The click took the top dialog alone; the one beneath still waits.
    EXPECT_FALSE(result.isReady());
}

TEST_F(DialogsTest, escapeDismissesADialogWithNull)
{
    auto *content = new FixedHintWidget({200, 100});
    auto result = showModalDialog(home, content);

    pressKey(content, Qt::Key_Escape);

    EXPECT_TRUE(awaitTask(std::move(result)).isNull());
}

struct SheetCase
{
    Qt::Edge edge;
    QRect geometry;
};

class SheetPlacementTest : public DialogsTest, public ::testing::WithParamInterface<SheetCase>
{
};

TEST_P(SheetPlacementTest, aSheetSpansItsEdgeAsDeepAsItsContentWants)
{
    auto *content = new FixedHintWidget({120, 80});
    auto result = showModalSheet(home, content, {.edge = GetParam().edge});

    // The hint counts only for the depth: 80 at the bottom puts the top at 300 - 80 = 220, while
    // 120 at the right puts the left at 400 - 120 = 280. The other direction fills the navigator.
    EXPECT_EQ(content->geometry(), GetParam().geometry);
    Navigator::of(content)->pop(QStringLiteral("picked"));
    EXPECT_EQ(awaitTask(std::move(result)), QVariant(QStringLiteral("picked")));
}

INSTANTIATE_TEST_SUITE_P(Edges, SheetPlacementTest,
                         ::testing::Values(SheetCase {Qt::BottomEdge, QRect(0, 220, 400, 80)},
                                           SheetCase {Qt::TopEdge, QRect(0, 0, 400, 80)},
                                           SheetCase {Qt::LeftEdge, QRect(0, 0, 120, 300)},
                                           SheetCase {Qt::RightEdge, QRect(280, 0, 120, 300)}));

TEST_F(DialogsTest, aSheetNarrowerThanTheNavigatorIsCentred)
{
    auto *content = new FixedHintWidget({120, 80});
    // The maximum width stops the stretching at 200, which leaves (400 - 200) / 2 = 100 on either
    // side.
    content->setMaximumWidth(200);
    auto result = showModalSheet(home, content);

    EXPECT_EQ(content->geometry(), QRect(100, 220, 200, 80));
}

TEST(DialogsWithoutNavigatorTest, throwLogicErrorAndLeaveTheContentToTheCaller)
{
    QWidget lone;
    auto content = std::make_unique<QWidget>();

    EXPECT_THROW(showModalDialog(&lone, content.get()), std::logic_error);
    EXPECT_THROW(showModalSheet(&lone, content.get()), std::logic_error);
    // The unique_ptr still owns the content, so a parent taken on before the throw would make a
    // second owner.
    EXPECT_EQ(content->parent(), nullptr);
}

} // namespace
