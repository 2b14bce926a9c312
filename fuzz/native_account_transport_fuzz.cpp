// What the own-account transport reads from the platform's answers: a
// document's Content-Disposition, a rotated session in Set-Cookie, a page
// redirect's location, and the documents and media a page offers. Whatever
// comes in, a file name is safe to save, a session has its form, a followed
// redirect stays on the own profile, and an offered URL passes the media
// rule.

#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_transport.h"
#include "app/native_account/native_account_transport_rules.h"
#include "fuzz/fuzz_input.h"
#include "toolkit/html/html_document.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const QUrl kOrigin(QStringLiteral("https://fleet.example"));

void checkFileName(const QByteArray &disposition)
{
    const QString name = nativeAccountDownloadFileName(
        disposition, QUrl(QStringLiteral("https://fleet.example/media/q/scan.pdf")));
    FUZZ_CHECK(!name.isEmpty() && name.toUcs4().size() <= 255);
    FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    FUZZ_CHECK(!name.startsWith(QLatin1Char('.')));
    FUZZ_CHECK(name == name.trimmed());
    for (const QChar c : name)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7F);
}

void checkRedirect(const QByteArray &location)
{
    const QUrl target = kOrigin.resolved(QUrl::fromEncoded(location));
    try {
        const QUrl followed = native_account_rules::pageRedirect(kOrigin, target, 0);
        FUZZ_CHECK(native_account_rules::isOnOrigin(followed, kOrigin));
        FUZZ_CHECK(followed.path() == QLatin1String("/profile/")
                   || followed.path() == QLatin1String("/account-deleted/"));
        for (const auto &[key, value] : QUrlQuery(followed).queryItems())
            FUZZ_CHECK(key == QLatin1String("tab"));
    } catch (const NativeAccountException &error) {
        FUZZ_CHECK(error.sessionExpired());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    checkFileName(input.takeLine());
    static const QRegularExpression session(QStringLiteral("^[A-Za-z0-9]{16,64}$"));
    if (const std::optional<QString> rotated
        = native_account_rules::rotatedSession(input.takeLine()))
        FUZZ_CHECK(session.match(*rotated).hasMatch());
    checkRedirect(input.takeLine());

    const QUrl answers(QStringLiteral(
        "https://fleet.example/asset-usage-history-answers/?pre_start_history_id=1"));
    for (const QUrl &url : offeredNativeAccountMedia(input.restText(), answers))
        FUZZ_CHECK(nativeAccountMediaIsAcceptable(url, answers));
    const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(input.restText());
    if (!page)
        return 0;
    for (const char *path : {"/users-2/qualifications/?user_id=1", "/website-user-history/"}) {
        for (const QUrl &url : native_account_rules::offeredPageMedia(
                 *page, kOrigin.resolved(QUrl(QLatin1String(path))), kOrigin))
            FUZZ_CHECK(url.scheme() == QLatin1String("https") && url.userInfo().isEmpty());
    }
    return 0;
}
