// The update feed and its signatures. The first line is a public key, the
// second a signature (both Base64); the rest is the feed. A feed parses or
// fails with the updater's error; versions order consistently; a signature
// check never crashes, whatever the sizes.

#include "fuzz/fuzz_input.h"
#include "host/updater/appcast.h"
#include "host/updater/update_signature.h"

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString keyText = input.takeTextLine();
    const QString signatureText = input.takeTextLine();
    const QByteArray feed = input.rest();

    const QByteArray key = decodeStrictBase64(keyText).value_or(keyText.toUtf8());
    const QByteArray signature = decodeStrictBase64(signatureText).value_or(signatureText.toUtf8());
    verifyEd25519Signature(feed, signature, key);

    QList<AppcastItem> items;
    try {
        items = parseAppcast(feed, QUrl(QStringLiteral("https://updates.example/feed.xml")));
    } catch (const UpdaterException &) {
        return 0;
    }
    for (const AppcastItem &item : items) {
        FUZZ_CHECK(!item.version.isEmpty() && item.url.isValid());
        FUZZ_CHECK(compareVersions(item.version, item.version) == 0);
        for (const AppcastItem &other : items)
            FUZZ_CHECK(sign(compareVersions(item.version, other.version))
                       == -sign(compareVersions(other.version, item.version)));
        decodeStrictBase64(item.edSignature);
    }
    if (const auto newest = newestUpdate(items, QStringLiteral("1.0")))
        FUZZ_CHECK(compareVersions(newest->version, QStringLiteral("1.0")) > 0);
    return 0;
}
