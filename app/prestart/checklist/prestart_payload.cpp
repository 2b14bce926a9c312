/*
 * Turns the values of a finished checklist into JSON text, member by member in a fixed order.
 * prestartPayloadJson() first renders the answers and the documents as ready-made JSON elements,
 * then lists the outer members around them. Small helpers settle the form of single values, and
 * write an absent number, text or signature as null. No state is kept between calls.
 */
#include "app/prestart/checklist/prestart_payload.h"

#include "app/storage/ordered_json.h"

#include <QLocale>

namespace {

QByteArray booleanJson(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

// Tests presence and not value: an id of 0 is written as 0, and only an empty optional becomes
// null.
QByteArray optionalInteger(std::optional<qint64> value)
{
    return value ? QByteArray::number(*value) : QByteArrayLiteral("null");
}

QByteArray optionalReal(std::optional<double> value)
{
    return value ? jsonReal(*value) : QByteArrayLiteral("null");
}

// A text that is present but empty goes out as a JSON string, not as null, so the two cases stay
// apart.
QByteArray optionalJsonText(const std::optional<QString> &text)
{
    return text ? jsonString(*text) : QByteArrayLiteral("null");
}

QByteArray answerJson(const PayloadAnswer &answer)
{
    return orderedJsonObject({
        {QStringLiteral("question_id"), optionalInteger(answer.questionId)},
        {QStringLiteral("question_title"), jsonString(answer.title)},
        {QStringLiteral("question_context"), jsonString(answer.context)},
        {QStringLiteral("question_image_link"), jsonString(answer.imageLink)},
        {QStringLiteral("required_to_be_yes"), booleanJson(answer.requiredToBeYes)},
        {QStringLiteral("no_still_operates"), booleanJson(answer.noStillOperates)},
        {QStringLiteral("answer"), booleanJson(answer.answer)},
        {QStringLiteral("answer_no_operates"), booleanJson(answer.answerNoOperates)},
        {QStringLiteral("answer_no_description"), jsonString(answer.description)},
        {QStringLiteral("generate_work_order_on_failure"),
         booleanJson(answer.generateWorkOrderOnFailure)},
        {QStringLiteral("image_unavailable"), booleanJson(answer.imageUnavailable)},
    });
}

// The presence of an operator id picks the form: without one the object holds mode "user" alone,
// while an id of 7 gives mode "pin" with operator_id 7.
QByteArray identityJson(std::optional<qint64> operatorId)
{
    if (!operatorId)
        return orderedJsonObject({{QStringLiteral("mode"), jsonString(u"user")}});
    return orderedJsonObject({
        {QStringLiteral("mode"), jsonString(u"pin")},
        {QStringLiteral("operator_id"), QByteArray::number(*operatorId)},
    });
}

QByteArray signatureJson(const std::optional<QByteArray> &png)
{
    if (!png)
        return QByteArrayLiteral("null");
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. The data URI is about a
    // third longer than the PNG bytes.
    return jsonString(QString::fromLatin1("data:image/png;base64," + png->toBase64()));
}

} // namespace

QByteArray jsonReal(double value)
{
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    // The shortest text for a double may not show that it is a real: 12.0 comes out as 12 and gets
    // ".0" here, while 12.5 and exponent forms already show it.
    if (!text.contains('.') && !text.contains('e') && !text.contains("inf")
        && !text.contains("nan"))
        text += ".0";
    return text;
}

QByteArray prestartPayloadJson(const PrestartPayload &payload)
{
    QList<QByteArray> answers;
    answers.reserve(payload.answers.size());
    for (const PayloadAnswer &answer : payload.answers)
        answers.append(answerJson(answer));
    QList<QByteArray> documents;
    for (const PayloadDocument &document : payload.documents)
        documents.append(orderedJsonObject({
            {QStringLiteral("document_id"), QByteArray::number(document.documentId)},
            {QStringLiteral("is_signed"), booleanJson(document.isSigned)},
        }));

    OrderedJsonMembers members {
        {QStringLiteral("client_uuid"), jsonString(payload.clientUuid)},
        {QStringLiteral("asset_id"), QByteArray::number(payload.assetId)},
        {QStringLiteral("template_id"), optionalInteger(payload.templateId)},
        {QStringLiteral("outcome"), jsonString(prestartOutcomeWireText(payload.outcome))},
        {QStringLiteral("submitted_offline"), booleanJson(payload.submittedOffline)},
    };
    // An offline payload leaves these two keys out altogether instead of writing null. An online
    // one without a token still has capture_token, as null.
    if (!payload.submittedOffline) {
        members.append({QStringLiteral("capture_token"), optionalJsonText(payload.captureToken)});
        members.append({QStringLiteral("taking_over"), booleanJson(payload.takingOver)});
    }
    // completed_at takes the clock fields as they stand, with milliseconds padded to three digits:
    // 9 s and 45 ms end in 09.045. The zone travels separately, as device_timezone.
    members.append({
        {QStringLiteral("completed_at"),
         jsonString(payload.completedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))},
        {QStringLiteral("guide_synced_at"), optionalJsonText(payload.guideSyncedAt)},
        {QStringLiteral("device_timezone"), jsonString(payload.deviceTimezone)},
        {QStringLiteral("clock_suspect"), booleanJson(false)},
        {QStringLiteral("question_images_unavailable"),
         booleanJson(payload.questionImagesUnavailable)},
        {QStringLiteral("identity"), identityJson(payload.operatorId)},
        {QStringLiteral("observer_id"), optionalInteger(payload.observerId)},
        {QStringLiteral("signature"), signatureJson(payload.signaturePng)},
        {QStringLiteral("reported_asset_hours"), optionalReal(payload.reportedHours)},
        {QStringLiteral("reported_asset_kms"), optionalReal(payload.reportedKilometres)},
        {QStringLiteral("answers"), jsonArrayOf(answers)},
        {QStringLiteral("documents"), jsonArrayOf(documents)},
    });
    return orderedJsonObject(members);
}
