// The preference sync's readers of outside data: the local sync document
// (first line "document") and the platform's replies (first line "pull" or
// "push", the rest of the input the reply). What reads back writes the same
// text again, and nothing else breaks them.

#include "app/map_preferences/native_preferences_document.h"
#include "app/map_preferences/native_preferences_exception.h"
#include "app/map_preferences/native_preferences_response.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

namespace {

// Passed to each parse in this file, so a document and its rewritten text are read against the
// same origin.
const QUrl kOrigin(QStringLiteral("https://fleet.example"));

// Derives the key and the value from one asset id, so the two agree: "42" gives the key
// "account:42" and an asset_id of "42". The client_id member is present as JSON null, not left
// out.
NativePreferenceOperation pushedOperation(const QString &opId, const QString &assetId)
{
    NativePreferenceOperation operation;
    operation.opId = opId;
    operation.kind = QStringLiteral("favourite");
    operation.key = QStringLiteral("account:") + assetId;
    operation.value = QJsonObject {{QStringLiteral("asset_id"), assetId},
                                   {QStringLiteral("client_id"), QJsonValue()}};
    return operation;
}

void readDocument(const QJsonObject &object)
{
    try {
        NativePreferencesDocument document = NativePreferencesDocument::fromJson(object, kOrigin);
        // The comparison is between two written forms, never with the input, whose spacing or
        // member order may differ.
        const QByteArray written = orderedJsonObject(document.toJsonMembers());
        const NativePreferencesDocument again = NativePreferencesDocument::fromJson(
            QJsonDocument::fromJson(written).object(), kOrigin);
        FUZZ_CHECK(orderedJsonObject(again.toJsonMembers()) == written);
        // Runs last because it works on the document itself, after the round trip has been
        // compared.
        document.fitLimits();
    } catch (const NativePreferencesFormatException &) { }
}

void readReply(const QJsonObject &object, bool push)
{
    // A push reply is read against two operations with distinct ids and keys; a pull has none.
    const QList<NativePreferenceOperation> pushed = push
        ? QList {pushedOperation(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"),
                                 QStringLiteral("42")),
                 pushedOperation(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
                                 QStringLiteral("43"))}
        : QList<NativePreferenceOperation> {};
    try {
        const NativePreferencesResponse response
            = NativePreferencesResponse::parse(object, 7, pushed, kOrigin);
        FUZZ_CHECK(response.entries.size() <= NativePreferencesResponse::kMaxEntries);
        // Each pushed operation must be accounted for, such as one acknowledged and one in
        // conflict. A pull skips this check.
        FUZZ_CHECK(!push || response.acknowledged.size() + response.conflicts.size() == 2);
    } catch (const NativePreferencesFormatException &) { }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray mode = input.takeLine();
    // Text that is no JSON object becomes an empty object, so the readers still run on it.
    const QJsonObject object = QJsonDocument::fromJson(input.rest()).object();
    // Only an exact "push" supplies operations; an empty or unknown first line is read as a pull.
    if (mode == "document")
        readDocument(object);
    else
        readReply(object, mode == "push");
    return 0;
}
