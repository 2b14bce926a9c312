// The account's "/profile/" page. The reader refuses with a sentence of
// its own or returns a page that frames only the own user, with a
// well-formed security token, the profile tab and each tab once.

#include "app/native_account/native_account_data.h"
#include "app/native_account/native_account_exception.h"
#include "fuzz/fuzz_input.h"
#include "toolkit/html/html_document.h"

#include <QRegularExpression>
#include <QSet>

// The markup is parsed once, under the parser's limits, and input beyond them ends the run early.
// The same parsed page then goes to the account reader and later to the alert reader, so their
// results can be compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(input.restText());
    if (!page)
        return 0;
    try {
        const NativeAccountData account = parseNativeAccountDocument(*page, 7);
        // The token has exactly 32 or 64 letters and digits; a length between them, such as 40,
        // fails. Being static, the pattern is built once and reused across runs.
        static const QRegularExpression token(
            QStringLiteral("^[A-Za-z0-9]{32}(?:[A-Za-z0-9]{32})?$"));
        FUZZ_CHECK(token.match(account.csrfToken).hasMatch());
        FUZZ_CHECK(account.sections.contains(NativeAccountSection::profile));
        // A set drops repeats, so three listed sections with one repeated would give 2 against 3
        // and fail.
        FUZZ_CHECK(
            QSet<NativeAccountSection>(account.sections.cbegin(), account.sections.cend()).size()
            == account.sections.size());
        FUZZ_CHECK(account.providers.size() == 2 || account.providers.size() == 3);
        // An empty timezone is accepted as it is; any other has to be among the choices the page
        // offers.
        FUZZ_CHECK(account.profile.timezone.isEmpty()
                   || account.timezones.contains(account.profile.timezone));
        for (const NativeAccountDevice &device : account.devices) {
            FUZZ_CHECK(!device.alertAction || *device.alertAction == u"enable"
                       || *device.alertAction == u"disable");
        }
        for (const QString &message : account.messages)
            FUZZ_CHECK(!message.isEmpty() && message == message.simplified());
        FUZZ_CHECK(account.deletion.confirmWord == u"DELETE");
        // Error alerts read separately from the page must also appear among the account's
        // messages, so none is lost to the user.
        for (const QString &alert : nativeAccountErrorAlerts(*page))
            FUZZ_CHECK(account.messages.contains(alert));
    } catch (const NativeAccountException &error) {
        FUZZ_CHECK(!error.message().isEmpty());
        // Only a document is read here, with no HTTP reply behind it, so a refusal must carry no
        // status code.
        FUZZ_CHECK(!error.statusCode());
    }
    return 0;
}
