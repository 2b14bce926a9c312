// The account's sections against the demo platform: a permission added
// through the scope search, refused and done removals, a qualification's
// document attached and viewed, and a pre-start read with its photos.
#include "app/native_account/screens/native_account_document_screen.h"
#include "app/native_account/screens/native_account_scope_picker.h"
#include "app/native_account/screens/native_account_section_editor.h"
#include "app/native_account/screens/native_account_section_view.h"
#include "tests/app/native_account_screens/native_account_section_fixture.h"
#include "tests/support/screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Steps shared by the section tests. Its helpers drive the same buttons and selects a user would,
// and wait for the view to settle before they return.
class NativeAccountSectionViewTest : public NativeAccountScreensTest
{
protected:
    NativeAccountSectionView *openSection(NativeAccountSection section)
    {
        // Documents the view asks to open are just recorded, so a test can check the address and
        // decide itself whether to show it.
        auto *view = new NativeAccountSectionView(api, section,
                                                  [this](const QUrl &url) { opened.append(url); });
        showPage(view);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. The end of
        // loading also covers a failed load, so callers check data() before they use it.
        EXPECT_TRUE(awaitCondition([view] { return !view->loading(); }, kLimit));
        return view;
    }

    // Picks the first option with a value in the editor's select `name`.
    void choose(const QString &name)
    {
        auto *combo = waitFor<QComboBox>(u"native-account-field-"_s + name);
        ASSERT_NE(combo, nullptr) << name.toStdString();
        for (int i = 0; i < combo->count(); ++i) {
            // Skips prompts such as "Choose…", which carry an empty value.
            if (!combo->itemData(i).toString().isEmpty()) {
                combo->setCurrentIndex(i);
                // setCurrentIndex alone does not emit activated, which Qt reserves for a user's
                // choice, so the signal is sent by hand. Without it a listener on activated would
                // not hear of the change.
                Q_EMIT combo->activated(i);
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no option in " << name.toStdString();
    }

    void saveEditor(NativeAccountSectionView *view, qsizetype recordsBefore)
    {
        click(u"native-account-dialog-action"_s);
        // A save is done when the dialog is gone, the view has reloaded and exactly one record has
        // been added. data() is tested before its records are read because there may be none; on a
        // timeout the view's error goes into the failure message.
        ASSERT_TRUE(awaitCondition(
            [&] {
                return !navigator->currentRoute()->isPopup() && !view->loading() && view->data()
                    && view->data()->records.size() == recordsBefore + 1;
            },
            kLimit))
            << (view->error() ? view->error()->toStdString() : std::string());
    }

    // Removes the first row that offers it, once the view shows `done`.
    void confirmRemoval(NativeAccountSectionView *view, std::function<bool()> done)
    {
        click(u"native-account-record-remove"_s);
        click(u"native-account-remove-confirm"_s);
        // done is asked only when the view is neither busy nor loading, so it judges the outcome
        // of the removal and not a state halfway through.
        ASSERT_TRUE(awaitCondition(
            [view, done] { return !view->busy() && !view->loading() && done(); }, kLimit));
    }

    QList<QUrl> opened;
};

QByteArray twoPagePdf()
{
    // The folder is deleted when this function returns, so the bytes are read into memory before
    // that.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"licence.pdf"_s);
    {
        // The inner block decides when the file is complete: the painter is destroyed first, then
        // the writer, and the PDF's closing parts are written by then. Reading before the block
        // ends could give a truncated document.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 200), u"Forklift licence, page one"_s);
        writer.newPage();
        painter.drawText(QPointF(200, 200), u"Page two"_s);
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST_F(NativeAccountSectionViewTest, permissionAddedThroughTheScopeSearchThenRemoved)
{
    NativeAccountSectionView *view = openSection(NativeAccountSection::permissions);
    ASSERT_TRUE(view->data()) << view->error().value_or(QString()).toStdString();
    ASSERT_TRUE(view->data()->canEdit);
    // Later checks compare against this count, so the test does not depend on how many permissions
    // the demo starts with.
    const qsizetype before = view->data()->records.size();
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            setTheme(theme);
            saveScreenshot(window.get(), u"account-permissions-"_s + cvThemeName(theme));
        }
        // Put back to light before the editor opens, to match the names of the light screenshots
        // that follow.
        setTheme(CVTheme::light);
    }

    click(u"native-account-section-add"_s);
    choose(u"role"_s);
    click(u"native-account-editor-scope"_s);
    auto *results = waitFor<QListWidget>(u"native-account-scope-results"_s);
    ASSERT_NE(results, nullptr);
    // Waits for the unfiltered list with more than one entry. Otherwise the single result expected
    // below would not prove that the search narrowed anything.
    ASSERT_TRUE(awaitCondition([results] { return results->count() > 1; }, kLimit));
    QTest::keyClicks(waitFor<QLineEdit>(u"native-account-scope-search"_s), u"parramatta"_s);
    // Results follow the typing with a delay, so the check repeats until one entry is left and it
    // is the right one; the count alone could match some other result.
    ASSERT_TRUE(awaitCondition(
        [results] {
            return results->isVisible() && results->count() == 1
                && results->item(0)->text().startsWith(u"Parramatta yard"_s);
        },
        kLimit));
    if (screenshotsWanted())
        saveScreenshot(window.get(), u"account-scope-picker-light"_s);
    Q_EMIT results->itemClicked(results->item(0));
    auto *editor = waitFor<NativeAccountSectionEditor>(u"native-account-section-editor"_s);
    ASSERT_NE(editor, nullptr);
    // The editor can be back on top before the picked scope has reached its form, so the test
    // waits for the id and not just for the widget.
    ASSERT_TRUE(awaitCondition([editor] { return !editor->form().value(u"object_id"_s).isEmpty(); },
                               kLimit));
    EXPECT_EQ(waitFor<QAbstractButton>(u"native-account-editor-scope"_s)->text(),
              editor->form().value(u"scope_label"_s));
    if (screenshotsWanted())
        saveScreenshot(window.get(), u"account-permission-editor-light"_s);
    saveEditor(view, before);

    // The demo platform now answers changes with status 403 and this code, which the view must
    // turn into a sentence for the user.
    pages().changeRefusal = QPair<int, QString>(403, u"denied_grant"_s);
    confirmRemoval(view, [view] { return view->error().has_value(); });
    EXPECT_EQ(*view->error(), u"You no longer have permission to make this change."_s);
    ASSERT_TRUE(view->data());
    // A refused removal must leave the rows in place, the new permission included, with the error
    // shown beside them.
    EXPECT_EQ(view->data()->records.size(), before + 1);
    EXPECT_NE(waitFor<QLabel>(u"native-account-section-error"_s), nullptr);

    // With the refusal lifted the same removal goes through. The condition asks for no error as
    // well, so the earlier message must have been cleared.
    pages().changeRefusal.reset();
    confirmRemoval(view, [view, before] {
        return !view->error() && view->data() && view->data()->records.size() == before;
    });

    if (screenshotsWanted()) {
        // Dialogs take the theme they open in.
        setTheme(CVTheme::dark);
        click(u"native-account-section-add"_s);
        choose(u"role"_s);
        // The result is not needed; the call waits until the editor shows its scope button before
        // the picture is taken.
        waitFor(u"native-account-editor-scope"_s);
        saveScreenshot(window.get(), u"account-permission-editor-dark"_s);
    }
}

TEST_F(NativeAccountSectionViewTest, qualificationDocumentAttachedAndViewed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"forklift-licence.pdf"_s);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(twoPagePdf());
    pdf.close();
    files->open = path;

    NativeAccountSectionView *view = openSection(NativeAccountSection::qualifications);
    ASSERT_TRUE(view->data()) << view->error().value_or(QString()).toStdString();
    const qsizetype before = view->data()->records.size();
    click(u"native-account-section-add"_s);
    choose(u"qualification_id"_s);
    click(u"native-account-editor-attach"_s);
    auto *editor = navigator->currentRoute()->findChild<NativeAccountSectionEditor *>();
    ASSERT_NE(editor, nullptr);
    // Picking is a coroutine, so the file reaches the editor some time after the click.
    ASSERT_TRUE(awaitCondition([editor] { return editor->file().has_value(); }, kLimit));
    EXPECT_EQ(editor->file()->fileName, u"forklift-licence.pdf"_s);
    EXPECT_EQ(files->picked->nameFilters,
              QStringList {u"Qualification documents (*.pdf *.jpg *.jpeg *.png)"_s});
    saveEditor(view, before);
    // Checks the platform's side: the upload arrived and kept the name of the chosen file.
    ASSERT_FALSE(pages().uploads.isEmpty());
    EXPECT_EQ(pages().uploads.last().first, u"forklift-licence.pdf"_s);

    std::optional<QUrl> document;
    // The new record's id is not known here, so it is found by the file name that ends its
    // document's address.
    for (const NativeAccountSectionRecord &record : view->data()->records) {
        if (record.document && record.document->path().endsWith(u"forklift-licence.pdf"_s))
            document = record.document;
    }
    ASSERT_TRUE(document);
    auto *screen = new NativeAccountDocumentScreen(transport, *document);
    showPage(screen);
    ASSERT_TRUE(awaitCondition([screen] { return !screen->loading(); }, kLimit));
    ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
    // From here on this local hides the fixture's pages() function within the test.
    auto *pages = screen->findChild<QPdfView *>(u"native-account-document-pdf"_s);
    ASSERT_NE(pages, nullptr);
    // The screen having loaded does not mean the PDF is parsed. The page count is meaningful once
    // the document reports Ready.
    ASSERT_TRUE(awaitCondition(
        [pages] { return pages->document()->status() == QPdfDocument::Status::Ready; }, kLimit));
    EXPECT_EQ(pages->document()->pageCount(), 2);
    EXPECT_EQ(pages->pageMode(), QPdfView::PageMode::MultiPage);
    // Ctrl and the wheel zoom, up to 20 times.
    for (int step = 0; step < 30; ++step) {
        // 120 is one notch of an ordinary wheel. Thirty notches are meant to push past the limit,
        // so landing on exactly 20 shows that the zoom is capped.
        QWheelEvent wheel(QPointF(100, 100), pages->mapToGlobal(QPointF(100, 100)), {}, {0, 120},
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        // Sent to the viewport because that is the widget on which a Qt scroll area receives its
        // wheel events.
        QCoreApplication::sendEvent(pages->viewport(), &wheel);
    }
    EXPECT_DOUBLE_EQ(pages->zoomFactor(), 20);
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            setTheme(theme);
            saveScreenshot(window.get(), u"account-document-pdf-"_s + cvThemeName(theme));
        }
    }
}

TEST_F(NativeAccountSectionViewTest, prestartReadsAsTextWithItsThreePreviews)
{
    NativeAccountSectionView *view = openSection(NativeAccountSection::history);
    ASSERT_TRUE(view->data()) << view->error().value_or(QString()).toStdString();
    EXPECT_TRUE(view->data()->canDownloadPrestarts);
    // Searches directly because the button should be absent; waitFor would spend its whole time
    // limit before returning null.
    EXPECT_EQ(navigator->currentRoute()->findChild<QWidget *>(u"native-account-section-add"_s),
              nullptr);
    // The view does not show the document itself. It passes the address to the callback from
    // openSection, which is why one entry must be in opened.
    click(u"native-account-record-document"_s);
    ASSERT_EQ(opened.size(), 1);

    auto *screen = new NativeAccountDocumentScreen(transport, opened.first());
    showPage(screen);
    ASSERT_TRUE(awaitCondition([screen] { return !screen->loading(); }, kLimit));
    ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
    EXPECT_FALSE(screen->shownText().isEmpty());
    // Previews are added after the text has loaded, so their number is waited for separately.
    ASSERT_TRUE(awaitCondition(
        [screen] {
            return screen->findChildren<QWidget *>(u"native-account-media-open"_s).size() == 3;
        },
        kLimit));
    EXPECT_GE(screen->findChildren<QLabel *>(u"native-account-media-image"_s).size(), 2);
    if (screenshotsWanted()) {
        // The previews' pictures arrive after the page was laid out.
        QTest::qWait(300);
        saveScreenshot(window.get(), u"account-prestart-answers-light"_s);
        auto *scroll
            = screen->findChild<QAbstractScrollArea *>(u"native-account-document-text-scroll"_s);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(100);
        saveScreenshot(window.get(), u"account-prestart-previews-light"_s);
    }

    // Calls click() instead of sending a mouse event, so it works even if the preview is scrolled
    // out of sight.
    screen->findChild<QAbstractButton *>(u"native-account-media-open"_s)->click();
    // Until the new page is pushed, the current route still holds the first screen, which has long
    // finished loading. Comparing against it keeps the wait from ending too early.
    ASSERT_TRUE(awaitCondition([this, screen] {
        auto *second = navigator->currentRoute()->findChild<NativeAccountDocumentScreen *>();
        return second && second != screen && !second->loading();
    }));
    // Looked up again because the pointer found inside the condition was local to it.
    auto *second = navigator->currentRoute()->findChild<NativeAccountDocumentScreen *>();
    ASSERT_TRUE(second->download());
    EXPECT_TRUE(second->download()->contentType.startsWith(u"image/"_s));
}

} // namespace

namespace {

// What each of the demo's qualification documents shows as.
TEST_F(NativeAccountSectionViewTest, qualificationDocumentsShowAsTheirKind)
{
    NativeAccountSectionView *view = openSection(NativeAccountSection::qualifications);
    ASSERT_TRUE(view->data()) << view->error().value_or(QString()).toStdString();
    // Maps each file name to the widget expected to show it: a PDF view, the same image widget for
    // JPEG and PNG, and a plain file card for a type without a preview.
    const QMap<QString, QString> bodies {
        {u"forklift-licence.pdf"_s, u"native-account-document-pdf"_s},
        {u"first-aid.jpg"_s, u"native-account-document-image"_s},
        {u"heights-card.png"_s, u"native-account-document-image"_s},
        {u"induction-pack.zip"_s, u"native-account-document-file-card"_s},
    };
    for (const NativeAccountSectionRecord &record : view->data()->records) {
        ASSERT_TRUE(record.document) << record.title.toStdString();
        // The last piece of the path is the file name, which serves as the key into the table and
        // as the expected download name.
        const QString name = record.document->path().section(u'/', -1);
        auto *screen = new NativeAccountDocumentScreen(api->transport(), *record.document);
        showPage(screen);
        ASSERT_TRUE(awaitCondition([screen] { return !screen->loading(); }, kLimit));
        ASSERT_FALSE(screen->error()) << name.toStdString();
        EXPECT_NE(waitFor(bodies.value(name)), nullptr) << name.toStdString();
        EXPECT_EQ(screen->download()->fileName, name);
        // Returns to the section page so that the next document is not stacked on this one.
        navigator->pop();
    }
}

TEST_F(NativeAccountSectionViewTest, driverIdTakenByAnotherUserKeepsTheEditorOpen)
{
    NativeAccountSectionView *view = openSection(NativeAccountSection::driverIds);
    ASSERT_TRUE(view->data()) << view->error().value_or(QString()).toStdString();
    const qsizetype before = view->data()->records.size();
    click(u"native-account-section-add"_s);
    auto *type = waitFor<QComboBox>(u"native-account-field-data_type"_s);
    ASSERT_NE(type, nullptr);
    // Finds the iButton entry by its stored value, so the test does not depend on the label or the
    // order of the list.
    const int ibutton = type->findData(u"2"_s);
    ASSERT_GE(ibutton, 0);
    // The code field belongs to the chosen type, so the choice is announced first and the field is
    // then waited for.
    Q_EMIT type->activated(ibutton);
    auto *code = waitFor<QLineEdit>(u"native-account-field-stored_code"_s);
    ASSERT_NE(code, nullptr);
    // Eleven digits leave half a byte over, so the form refuses them itself. The twelfth, typed
    // below, makes six whole bytes and lets the request go out.
    QTest::keyClicks(code, u"0A1B2C3D4E5"_s);
    click(u"native-account-dialog-action"_s);
    auto *error = waitFor<QLabel>(u"native-account-editor-error"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), u"Enter a valid hexadecimal iButton code."_s);

    // The field is fetched again because a redraw after the error may have replaced it. What was
    // typed must have survived, as the F is added to it.
    QTest::keyClicks(waitFor<QLineEdit>(u"native-account-field-stored_code"_s), u"F"_s);
    click(u"native-account-dialog-action"_s);
    ASSERT_TRUE(awaitCondition(
        [this] {
            // The label may still carry the previous message, so its presence proves nothing and
            // its text is compared. It is looked up on each round because a redraw can replace it.
            auto *line = waitFor<QLabel>(u"native-account-editor-error"_s);
            return line
                && line->text() == u"This driver-ID tag is already assigned to another user."_s;
        },
        kLimit));
    // The refusal must not cost the user the entry: the dialog is still open, the code still in
    // its field, and no record has been added.
    EXPECT_TRUE(navigator->currentRoute()->isPopup());
    EXPECT_EQ(waitFor<QLineEdit>(u"native-account-field-stored_code"_s)->text(), u"0A1B2C3D4E5F"_s);
    EXPECT_EQ(view->data()->records.size(), before);
}

TEST_F(NativeAccountSectionViewTest, expiryDateIsChosenAsADate)
{
    openSection(NativeAccountSection::qualifications);
    click(u"native-account-section-add"_s);
    click(u"native-account-editor-date"_s);
    ASSERT_NE(waitFor(u"native-account-date-picker"_s), nullptr);
    // Accepted without touching the calendar, which relies on the picker starting at today's date.
    click(u"native-account-picker-ok"_s);
    auto *editor = waitFor<NativeAccountSectionEditor>(u"native-account-section-editor"_s);
    ASSERT_NE(editor, nullptr);
    // The date reaches the form after the picker closes, so the value is waited for.
    ASSERT_TRUE(awaitCondition(
        [editor] { return !editor->form().value(u"expiry_date"_s).isEmpty(); }, kLimit));
    // The form holds the date in ISO order, as in 2030-02-03, and the field on screen shows the
    // same text.
    EXPECT_EQ(editor->form().value(u"expiry_date"_s), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(waitFor<QLineEdit>(u"native-account-field-expiry_date"_s)->text(),
              QDate::currentDate().toString(Qt::ISODate));
}

} // namespace
