/*
 * Checks signature drawing first on the controller alone and then through the pad widget. Points
 * go in as strokes, and the stroke list, the PNG and the painted pad are read back. The pad works
 * on the controller it is given, so mouse input appears there as strokes, and clearing the
 * controller changes what the pad paints.
 */
#include "app/signature/signature_controller.h"
#include "app/signature/signature_pad.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

TEST(SignatureController, TapsAndStrayMovesSignNothing)
{
    SignatureController controller;
    QSignalSpy changed(&controller, &SignatureController::changed);
    // No stroke has been started, so there is nothing to extend and no signal to send.
    controller.extendStroke({4, 4});
    EXPECT_TRUE(controller.strokes().isEmpty());
    EXPECT_EQ(changed.count(), 0);

    controller.setCanvasSize({300, 170});
    controller.startStroke({10, 10});
    // A single point is a tap, which does not count as a signature.
    EXPECT_TRUE(controller.isEmpty());
    EXPECT_FALSE(controller.toPngBytes());
    controller.startStroke({20, 20});
    controller.extendStroke({40, 30});
    EXPECT_TRUE(controller.isNotEmpty());
    // Three matches the two starts and the one extension.
    EXPECT_EQ(changed.count(), 3);

    controller.clear();
    EXPECT_FALSE(controller.isNotEmpty());
    // Clearing drops the strokes but keeps the canvas size, which the next PNG depends on.
    EXPECT_EQ(controller.canvasSize(), QSizeF(300, 170));
}

TEST(SignatureController, PngIsWhiteAtTwiceTheCanvasWithInkedStrokes)
{
    struct Case
    {
        QSizeF canvas;
        std::optional<QSize> png;
    };
    // Sides are doubled to whole pixels: 300.25 gives 600.5, which comes out as 601. A canvas with
    // a zero side gives no PNG, even with a stroke drawn.
    const Case cases[] = {
        {{300.25, 170}, QSize(601, 340)},
        {{120, 60}, QSize(240, 120)},
        {{0, 0}, std::nullopt},
        {{300, 0}, std::nullopt},
    };
    for (const Case &c : cases) {
        SignatureController controller;
        controller.startStroke({10, 30});
        controller.extendStroke({100, 30});
        controller.setCanvasSize(c.canvas);
        const std::optional<QByteArray> bytes = controller.toPngBytes();
        ASSERT_EQ(bytes.has_value(), c.png.has_value()) << c.canvas.width();
        if (!bytes)
            continue;
        QImage image;
        ASSERT_TRUE(image.loadFromData(*bytes, "PNG"));
        EXPECT_EQ(image.size(), *c.png);
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
        EXPECT_FALSE(image.hasAlphaChannel());
        // The line runs at y 30, drawn at twice the scale.
        EXPECT_EQ(image.pixelColor(100, 60).rgb(), QColor::fromRgb(0x1C2733).rgb());
    }
}

TEST(SignaturePad, DragDrawsInsteadOfScrollingAndClearBringsBackThePrompt)
{
    SignatureController controller;
    QScrollArea scroll;
    scroll.resize(360, 200);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(new SignaturePad(&controller));
    // Makes the content taller than the 200 pixel view, so a drag would have something to scroll.
    layout->addSpacing(600);
    scroll.setWidget(content);
    scroll.setWidgetResizable(true);
    scroll.show();
    auto *pad = content->findChild<SignaturePad *>();
    ASSERT_TRUE(pad);
    // The layout must run before the pad's size can be read.
    QApplication::processEvents();
    EXPECT_EQ(pad->height(), SignaturePad::defaultHeight);
    EXPECT_EQ(controller.canvasSize(), QSizeF(pad->width(), SignaturePad::defaultHeight));

    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 120));
    QTest::mouseMove(pad, QPoint(60, 60));
    QTest::mouseMove(pad, QPoint(120, 40));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(120, 40));
    ASSERT_EQ(controller.strokes().size(), 1);
    // The press and the two moves give three points; the release at the last position adds none.
    EXPECT_EQ(controller.strokes().first().size(), 3);
    EXPECT_EQ(controller.strokes().first().first(), QPointF(20, 120));
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 0);
    saveScreenshot(&scroll, QStringLiteral("signature-pad-signed"));

    const QImage signedPad = pad->grab().toImage();
    controller.clear();
    const QImage cleared = pad->grab().toImage();
    EXPECT_NE(signedPad, cleared);
    // The prompt shows again: ink-free but not blank in the middle.
    bool prompt = false;
    for (int x = 20; x < cleared.width() - 20 && !prompt; ++x)
        prompt = cleared.pixelColor(x, cleared.height() / 2) != QColor(Qt::white);
    EXPECT_TRUE(prompt);
}

} // namespace
