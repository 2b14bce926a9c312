// What a platform page's profile-preferences script answers, as its JSON
// text and as the object a page evaluation gives, checked against the
// origin on the first line. Whatever arrives, the parser either refuses it
// with its format error or gives preferences within their limits; both
// forms of one message get one verdict.

#include "app/profile/profile_preferences.h"
#include "app/profile/profile_preferences_format_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>
#include <QSet>

namespace {

std::optional<ProfilePreferences> parse(const QVariant &message, const QUrl &origin)
{
    try {
        return ProfilePreferences::fromMessage(message, origin);
    } catch (const ProfilePreferencesFormatException &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QUrl origin(input.takeTextLine());
    const QString text = input.restText();
    const std::optional<ProfilePreferences> fromText = parse(text, origin);
    // A page hands over text (a script's string, never bytes) or the object
    // that text decodes to, so the object is read from the text: bytes that
    // are not UTF-8 cannot reach the parser, and whatever QJsonDocument makes
    // of them is no message a page sends.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject()) {
        const std::optional<ProfilePreferences> fromObject = parse(document.toVariant(), origin);
        FUZZ_CHECK(fromObject.has_value() == fromText.has_value());
    }
    if (!fromText)
        return 0;
    const ProfilePreferences &preferences = *fromText;
    FUZZ_CHECK(!preferences.documentId().trimmed().isEmpty());
    FUZZ_CHECK(preferences.documentId().size() <= ProfilePreferences::kMaxDocumentId);
    FUZZ_CHECK(preferences.stamp().size() <= ProfilePreferences::kMaxStamp);
    FUZZ_CHECK(preferences.themes().size() <= ProfilePreferences::kMaxThemes);
    FUZZ_CHECK(!preferences.theme() || preferences.themes().contains(*preferences.theme()));
    FUZZ_CHECK(preferences.clients().size() <= ProfilePreferences::kMaxClients);
    QSet<QString> values;
    int selected = 0;
    for (const ProfileClientOption &client : preferences.clients()) {
        FUZZ_CHECK(!values.contains(client.value));
        values.insert(client.value);
        FUZZ_CHECK(!client.label.trimmed().isEmpty());
        FUZZ_CHECK(client.label.size() <= ProfilePreferences::kMaxClientText);
        selected += client.selected ? 1 : 0;
    }
    FUZZ_CHECK(selected <= 1);
    FUZZ_CHECK(preferences.hasClients() == !preferences.clients().isEmpty());
    return 0;
}
