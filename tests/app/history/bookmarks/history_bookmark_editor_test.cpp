// The bookmark editor offscreen: what a new and an edited bookmark start
// with, what Save builds, and the errors that keep it open.
#include "app/history/bookmarks/history_bookmark_editor.h"
#include "app/history/records/gauge_time.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Builds asset 77 from just a reference and a name. Either may be empty, which is how the tests
// reach the fallback label.
LiveMapAsset assetOf(const QString &reference, const QString &name)
{
    return LiveMapAsset::fromJson(u"77"_s,
                                  QJsonObject {{u"reference"_s, reference}, {u"name"_s, name}});
}

// A time with a millisecond part, so that rounding to whole seconds would show up in the
// comparisons.
const HistoryInstant kTime = *gaugeTime(u"2024-05-03T04:05:06.007Z"_s);

} // namespace

TEST(HistoryBookmarkEditorTest, aNewBookmarkSavesAtOnceAsALocationNoteWithAFreshId)
{
    // Without an existing bookmark the form starts a new one at the given time.
    HistoryBookmarkEditor editor(
        HistoryBookmarkForm(assetOf(u"Truck 7"_s, u"Ute"_s), std::nullopt, kTime));
    EXPECT_EQ(editor.windowTitle(), u"Add history bookmark"_s);
    // The reference is shown in preference to the name Ute. The date stops before its last digit
    // because the local day can differ: 04:05 UTC on 3 May is still 2 May at UTC-8.
    EXPECT_TRUE(editor.findChild<QLabel *>(u"history-bookmark-subtitle"_s)
                    ->text()
                    .startsWith(u"Truck 7 · 2024-05-0"_s));
    // Clicked with nothing typed, so the title checked below is the form's own default.
    editor.findChild<QPushButton *>(u"history-bookmark-save"_s)->click();
    ASSERT_TRUE(editor.bookmark());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.bookmark()->title(), u"Location note"_s);
    EXPECT_EQ(editor.bookmark()->note(), QString());
    EXPECT_EQ(editor.bookmark()->time(), kTime);
    EXPECT_EQ(QUuid(editor.bookmark()->id()).version(), QUuid::Random);
    // Checked on the text itself, because QUuid reads upper and lower case alike and the version
    // check would pass for both.
    EXPECT_EQ(editor.bookmark()->id(), editor.bookmark()->id().toLower());
}

TEST(HistoryBookmarkEditorTest, anEditKeepsItsIdAndTimeTrimsItsTextsAndRefreshesTheLabel)
{
    const HistoryBookmark old(u"old-id"_s, u"77"_s, u"Old label"_s, u"Gate"_s, u"n"_s, kTime);
    // The asset now has neither reference nor name, so the old label cannot be kept from it and
    // the new one falls back to the id, giving Asset 77.
    HistoryBookmarkEditor editor(HistoryBookmarkForm(assetOf(QString(), QString()), old, kTime));
    EXPECT_EQ(editor.windowTitle(), u"Edit history bookmark"_s);
    EXPECT_EQ(editor.findChild<QLineEdit *>(u"history-bookmark-title"_s)->text(), u"Gate"_s);
    editor.findChild<QLineEdit *>(u"history-bookmark-title"_s)->setText(u"  Back gate  "_s);
    // Line breaks count as surrounding space too, so only the word Locked is left.
    editor.findChild<QPlainTextEdit *>(u"history-bookmark-note"_s)->setPlainText(u"\n Locked \n"_s);
    editor.save();
    ASSERT_TRUE(editor.bookmark());
    EXPECT_EQ(editor.bookmark()->id(), u"old-id"_s);
    EXPECT_EQ(editor.bookmark()->time(), kTime);
    EXPECT_EQ(editor.bookmark()->title(), u"Back gate"_s);
    EXPECT_EQ(editor.bookmark()->note(), u"Locked"_s);
    EXPECT_EQ(editor.bookmark()->assetLabel(), u"Asset 77"_s);
}

TEST(HistoryBookmarkEditorTest, namesAndNotesThatCannotBeStoredKeepTheDialogOpenWithTheirError)
{
    // An empty error text means that field must not report an error.
    struct Case
    {
        QString title;
        QString note;
        QString titleError;
        QString noteError;
    };
    // A title of spaces is empty once trimmed. The other two are far below the length limits, at 5
    // and 9 characters, and are refused for their control characters with the same message as a
    // text that is too long.
    const QList<Case> cases {
        {u"   "_s, QString(), u"Enter a name."_s, QString()},
        {u"Bell\x07"_s, QString(), u"Use a name of up to 120 characters."_s, QString()},
        {u"Gate"_s, u"form\ffeed"_s, QString(), u"Use notes of up to 2,000 characters."_s},
    };
    for (const Case &c : cases) {
        const HistoryBookmarkForm form(assetOf(u"Truck 7"_s, QString()), std::nullopt, kTime);
        // submit checks the texts without any dialog, so the rules are tested here apart from the
        // widgets.
        const HistoryBookmarkForm::Result result = form.submit(c.title, c.note);
        EXPECT_FALSE(result.bookmark);
        // A missing error becomes an empty string, so one comparison covers both outcomes.
        EXPECT_EQ(result.titleError.value_or(QString()), c.titleError);
        EXPECT_EQ(result.noteError.value_or(QString()), c.noteError);
    }
    HistoryBookmarkEditor editor(
        HistoryBookmarkForm(assetOf(u"Truck 7"_s, QString()), std::nullopt, kTime));
    editor.findChild<QLineEdit *>(u"history-bookmark-title"_s)->setText(u" "_s);
    editor.save();
    EXPECT_FALSE(editor.bookmark());
    EXPECT_EQ(editor.findChild<QLabel *>(u"history-bookmark-title-error"_s)->text(),
              u"Enter a name."_s);
    // Rejected is also the result of a dialog that has not been finished, so this shows that save
    // did not accept it.
    EXPECT_EQ(editor.result(), QDialog::Rejected);
}

TEST(HistoryBookmarkEditorTest, momentsShowToTheMillisecondOrMicrosecond)
{
    // Leading zeros are kept, so 7 ms reads as .007. Six digits appear when there is a part below
    // the millisecond: 123 microseconds read as .000123.
    const QString millis = HistoryBookmarkForm::dateTimeText(kTime);
    EXPECT_TRUE(millis.endsWith(u":05:06.007"_s)) << millis.toStdString();
    const QString micros
        = HistoryBookmarkForm::dateTimeText(*gaugeTime(u"2024-05-03T04:05:06.000123Z"_s));
    EXPECT_TRUE(micros.endsWith(u":05:06.000123"_s)) << micros.toStdString();
}
