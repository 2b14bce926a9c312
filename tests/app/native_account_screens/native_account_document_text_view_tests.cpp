// A document's text laid out on a worker: the lines it finds, the widths it
// follows, and the selection a user makes.
#include "app/native_account/screens/native_account_document_text.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Line = NativeAccountTextLayout::Line;

// The text back from its lines: a broken line goes on where it stopped, a
// new paragraph after its "\n".
QString rejoined(const QString &text, const NativeAccountTextLayout &layout)
{
    // For "a\nb" the lines cover 0 to 1 and 2 to 3; the newline at 1 belongs to neither and is
    // copied from the source in between. Text after the last line is not added, so a lost tail
    // shows up in the comparison.
    QString joined;
    qsizetype next = 0;
    for (const Line &line : layout.lines) {
        if (line.start > next)
            joined += text.mid(next, line.start - next);
        joined += text.mid(line.start, line.length);
        next = line.start + line.length;
    }
    return joined;
}

// Delivers the event synchronously, so the selection can be read right after the call. `buttons`
// is the state after the event, which is why a release passes NoButton.
void mouse(QWidget *target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(NativeAccountTextLayoutTest, everyParagraphAndBlankLineKeepsItsPlaceAndLongWordsBreak)
{
    const QFont font;
    const QFontMetricsF metrics(font);
    // Starts are offsets into the whole text. In "First\n\nSecond" the newline at 5 ends the first
    // line, the blank line starts at 6 and "Second" at 7. A trailing newline opens one more empty
    // line, and empty text still has one line at 0.
    const struct
    {
        const char *name;
        QString text;
        int width;
        QList<qsizetype> starts;
    } cases[] = {
        {"paragraphs", u"First\n\nSecond"_s, 400, {0, 6, 7}},
        {"trailingNewline", u"One\n"_s, 400, {0, 4}},
        {"empty", QString(), 400, {0}},
    };
    for (const auto &c : cases) {
        const auto layout = NativeAccountTextLayout::lay(c.text, font, c.width);
        ASSERT_TRUE(layout) << c.name;
        QList<qsizetype> starts;
        for (const Line &line : layout->lines)
            starts.append(line.start);
        EXPECT_EQ(starts, c.starts) << c.name;
        // Blank lines count in full, so three starts make exactly three line heights.
        EXPECT_DOUBLE_EQ(layout->height(), layout->lineHeight * qreal(c.starts.size())) << c.name;
    }

    // A word wider than the line breaks inside it; nothing is lost.
    const QString word(400, u'w');
    // Room for about ten letters, so 400 of them need around 40 lines; the lower bound of 30
    // leaves slack for font metrics and rounding.
    const int narrow = int(metrics.horizontalAdvance(u"wwwwwwwwww"_s));
    const auto broken = NativeAccountTextLayout::lay(word, font, narrow);
    ASSERT_TRUE(broken);
    EXPECT_GE(broken->lines.size(), 30);
    EXPECT_EQ(rejoined(word, *broken), word);
    EXPECT_GE(broken->lineHeight, metrics.height() * NativeAccountTextLayout::kLineSpacing);
}

TEST(NativeAccountTextLayoutTest, aCancelledLayoutGivesNothing)
{
    NativeAccountTextLayout::Progress progress;
    // Set before the call, so the layout meets the flag at its first look; the result must be
    // empty, not a part of the lines.
    progress.cancelled = true;
    EXPECT_FALSE(NativeAccountTextLayout::lay(u"a\nb\nc"_s, QFont(), 300, &progress));
}

TEST(NativeAccountDocumentTextTest, theLinesFollowTheWidthAndFitIt)
{
    QString text;
    // Each row is followed by a blank line, so the text has long paragraphs to wrap as well as
    // empty ones to keep.
    for (int row = 1; row <= 400; ++row)
        text
            += u"3 May 07:%1 · Truck %2 · Pre-start passed · tyres, lights and brakes checked\n\n"_s
                   .arg(row % 60)
                   .arg(row);
    NativeAccountDocumentText view(text);
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(awaitCondition([&] { return view.laidOut(); }, 10s));
    // A copy, because the resize below replaces the view's layout while these lines are still
    // needed for the comparison at the end.
    const NativeAccountTextLayout wide = *view.layout();
    EXPECT_EQ(wide.width, 600);
    // Newlines are dropped on both sides because rejoined() stops at the last line and does not
    // add newlines that follow it.
    EXPECT_EQ(rejoined(text, wide).remove(u'\n'), QString(text).remove(u'\n'));
    const QFontMetricsF metrics(wide.font);
    // Trimmed, since a space at a break may hang past the edge; the extra half pixel absorbs
    // rounding.
    for (const Line &line : wide.lines)
        EXPECT_LE(metrics.horizontalAdvance(text.mid(line.start, line.length).trimmed()), 600.5);
    EXPECT_EQ(view.heightForWidth(600), int(std::ceil(wide.height())));

    view.resize(250, 200);
    // The resize must make the old lines stale at once, even before new ones arrive; otherwise the
    // wait below would return immediately with the layout for 600.
    EXPECT_FALSE(view.laidOut());
    ASSERT_TRUE(awaitCondition([&] { return view.laidOut(); }, 10s));
    EXPECT_EQ(view.layout()->width, 250);
    EXPECT_GT(view.layout()->lines.size(), wide.lines.size());
}

TEST(NativeAccountDocumentTextTest, aDragSelectsFromWhereItStartedAndCopiesThat)
{
    const QString text = u"Operator Dana Reyes\n\nResult Passed\n\nNotes tread at 4 mm"_s;
    NativeAccountDocumentText view(text);
    view.resize(500, 300);
    view.show();
    ASSERT_TRUE(awaitCondition([&] { return view.laidOut(); }, 10s));
    // The blank line takes a row too, so "Result Passed" is the third row and its middle lies at
    // 2.5 line heights.
    const qreal lineHeight = view.layout()->lineHeight;

    // From the first character to the end of the third line ("Result
    // Passed"), past its last letter.
    mouse(&view, QEvent::MouseButtonPress, {1, lineHeight / 2}, Qt::LeftButton);
    // An x of 490 is far to the right of the short line, so the selection has to stop at the
    // line's end and not run on into the newline.
    mouse(&view, QEvent::MouseMove, {490, 2.5 * lineHeight}, Qt::LeftButton);
    mouse(&view, QEvent::MouseButtonRelease, {490, 2.5 * lineHeight}, Qt::NoButton);
    EXPECT_EQ(view.selectedText(), u"Operator Dana Reyes\n\nResult Passed"_s);

    // The key event goes straight to the view, and Ctrl+C must copy the drag's selection with the
    // blank line between paragraphs intact.
    view.setFocus();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&view, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Operator Dana Reyes\n\nResult Passed"_s);

    // Select all replaces the drag's selection; it does not extend it.
    QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(&view, &all);
    EXPECT_EQ(view.selectedText(), text);
}
