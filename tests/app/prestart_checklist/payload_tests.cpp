/*
 * Builds checklists, turns them into payloads and compares the JSON that comes out, then builds
 * result pages and reads their labels back. A checklist takes an asset and an optional guide
 * bundle; the answers, photos, hours and signed documents set on it flow into payload(), and
 * prestartPayloadJson() writes that as text. Some payload fields are changed after payload()
 * returns, so the writer is tested on the final struct and not on the checklist alone. The page
 * tests go through the themed host, with the theme set before the page is made.
 */
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_payload.h"
#include "app/prestart/checklist/prestart_result_screen.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/widgets/cv_theme.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

// With no guide the checklist supplies two questions of its own, whose ids are written as null.
// The whole text is compared, so the order of members, the escaping and the choice between null
// and a left-out member all count.
TEST(PrestartPayload, DefaultQuestionsOfflineAsExactText)
{
    PrestartChecklist checklist(CachedAsset {.id = 42}, std::nullopt);
    checklist.chooseAnswer(0, true);
    // The third argument ends up as answer_no_operates. A "no" that still lets the asset operate
    // gives the outcome success-no.
    checklist.chooseAnswer(1, false, true);
    checklist.questions[1].description = QStringLiteral("Dent \"left\"");
    checklist.questions[1].photos = {{QStringLiteral("p1"), QStringLiteral("/x/p1.jpg")}};
    checklist.questions[0].photos = {{QStringLiteral("p0"), QStringLiteral("/x/p0.jpg")}};
    checklist.hoursText = QStringLiteral("12");
    // A QDateTime built without a zone is local time, so the expected text carries the
    // milliseconds but no offset and no Z.
    const QDateTime completed(QDate(2025, 3, 2), QTime(10, 5, 3, 120));
    // A signature is handed in, yet the text expects null: without a guide nothing requires one.
    // The missing operator gives the identity mode "user".
    PrestartPayload payload = checklist.payload(
        {QStringLiteral("c-1"), completed, std::nullopt, std::nullopt, QByteArray("png")});
    // Set by hand because the full text is compared and a name taken from the machine would vary.
    payload.deviceTimezone = QStringLiteral("AEDT");
    EXPECT_EQ(
        QString::fromUtf8(prestartPayloadJson(payload)),
        QStringLiteral(
            R"({"client_uuid":"c-1","asset_id":42,"template_id":null,"outcome":"success-no",)"
            R"("submitted_offline":true,"completed_at":"2025-03-02T10:05:03.120",)"
            R"("guide_synced_at":null,"device_timezone":"AEDT","clock_suspect":false,)"
            R"("question_images_unavailable":false,"identity":{"mode":"user"},)"
            R"("observer_id":null,"signature":null,"reported_asset_hours":12.0,)"
            R"("reported_asset_kms":null,"answers":[)"
            R"({"question_id":null,"question_title":"Is the asset safe to use?",)"
            R"("question_context":"To the best of your knowledge is this asset safe to operate?",)"
            R"("question_image_link":"","required_to_be_yes":true,"no_still_operates":false,)"
            R"("answer":true,"answer_no_operates":false,"answer_no_description":"",)"
            R"("generate_work_order_on_failure":false,"image_unavailable":false},)"
            R"({"question_id":null,"question_title":"Is this asset free from damage?",)"
            R"("question_context":"To the best of your knowledge is this asset free from damage?",)"
            R"("question_image_link":"","required_to_be_yes":false,"no_still_operates":true,)"
            R"("answer":false,"answer_no_operates":true,"answer_no_description":"Dent \"left\"",)"
            R"("generate_work_order_on_failure":false,"image_unavailable":false}],"documents":[]})"));
    // Questions without an id still need a key for their photos: the first record carries -1 and
    // the second -2.
    const QList<PendingPhoto> photos = checklist.photoRecords();
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0].questionKey, -1);
    EXPECT_EQ(photos[1].questionKey, -2);
}

TEST(PrestartPayload, GuideSignatureIdentityAndOnlineMembers)
{
    GuideBundle bundle;
    bundle.guide.id = 70;
    bundle.guide.signatureRequired = true;
    bundle.documents = {{.id = 3, .guideId = 70}, {.id = 4, .guideId = 70}};
    CachedQuestion q;
    q.id = 11;
    q.title = QStringLiteral("Tyres");
    q.imageUrl = QStringLiteral(" /img.png");
    bundle.questions = {q};
    PrestartChecklist checklist(CachedAsset {.id = 42}, bundle);
    checklist.chooseAnswer(0, true);
    // Only document 4 is signed, so document 3 must still be listed, with is_signed false.
    checklist.signedDocuments = {4};
    // Operator 7 switches the identity to "pin". The four signature bytes 89 50 4E 47 become
    // iVBORw== in base64, behind the data prefix.
    PrestartPayload payload
        = checklist.payload({QStringLiteral("c-2"), QDateTime::currentDateTime(),
                             QStringLiteral("2025-03-01T00:00:00Z"), 7, QByteArray("\x89PNG", 4)});
    const QString text = QString::fromUtf8(prestartPayloadJson(payload));
    EXPECT_TRUE(text.contains(u"\"template_id\":70,")) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"\"identity\":{\"mode\":\"pin\",\"operator_id\":7}"));
    EXPECT_TRUE(text.contains(u"\"signature\":\"data:image/png;base64,iVBORw==\""));
    // The leading blank of the image address is passed on untouched.
    EXPECT_TRUE(text.contains(u"\"question_image_link\":\" /img.png\""));
    EXPECT_TRUE(text.contains(u"\"question_images_unavailable\":true")) << "never shown";
    EXPECT_TRUE(text.contains(u"\"documents\":[{\"document_id\":3,\"is_signed\":false},{\"document_"
                              u"id\":4,\"is_signed\":true}]"));
    // Offline payloads leave the capture token out altogether instead of writing null.
    EXPECT_FALSE(text.contains(u"capture_token"));

    // Going online adds capture_token and taking_over, between submitted_offline and completed_at.
    payload.submittedOffline = false;
    payload.captureToken = QStringLiteral("tok");
    EXPECT_TRUE(QString::fromUtf8(prestartPayloadJson(payload))
                    .contains(u"\"submitted_offline\":false,\"capture_token\":\"tok\",\"taking_"
                              u"over\":false,\"completed_at\""));

    // The same kind of signature argument is dropped once the guide no longer requires one.
    bundle.guide.signatureRequired = false;
    PrestartChecklist unsigned_(CachedAsset {.id = 42}, bundle);
    EXPECT_FALSE(
        unsigned_.payload({QStringLiteral("c"), {}, {}, {}, QByteArray("png")}).signaturePng);
    // Whole numbers keep a decimal place, which is why 12 hours appear as 12.0 in the first test.
    EXPECT_EQ(jsonReal(1234.5), "1234.5");
    EXPECT_EQ(jsonReal(0), "0.0");
}

} // namespace

namespace {

// Each outcome's page says what to do; the pages are saved light and dark.
TEST(PrestartResultScreen, EachOutcomeShowsItsOwnWords)
{
    const CachedAsset asset {
        .id = 4, .reference = QStringLiteral("NO-0004"), .name = QStringLiteral("Hino 500 #4")};
    for (const PrestartOutcome outcome :
         {PrestartOutcome::success, PrestartOutcome::successNo, PrestartOutcome::failed}) {
        for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            std::unique_ptr<CVThemeHost> page(themedPrestartPage<PrestartResultScreen>(
                asset, outcome, [] {}, nullptr));
            page->resize(480, 800);
            QStringList texts;
            // The list holds whole label texts, so the checks below need an exact match and not a
            // fragment.
            for (const QLabel *label : page->findChildren<QLabel *>())
                texts.append(label->text());
            EXPECT_TRUE(texts.contains(PrestartResultScreen::titleOf(outcome)));
            EXPECT_TRUE(texts.contains(u"Hino 500 #4  ·  NO-0004"));
            // Compares two truth values: the explanation must be present for successNo and failed,
            // and absent for success.
            EXPECT_EQ(texts.contains(PrestartResultScreen::explanationOf(outcome)),
                      outcome != PrestartOutcome::success);
            EXPECT_TRUE(texts.contains(PrestartResultScreen::uploadNoteOf(outcome)));
            saveScreenshot(page.get(),
                           QStringLiteral("prestart-result-%1-%2")
                               .arg(prestartOutcomeWireText(outcome),
                                    theme == CVTheme::dark ? u"dark" : u"light"));
        }
    }
}

} // namespace
