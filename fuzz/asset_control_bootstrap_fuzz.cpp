// The bootstrap and asset page replies read from their text: any bytes are
// refused as the platform client refuses them, or read to the same scopes,
// features, rows, snapshots and refusals as Qt's objects of the same reply
// give.

#include "app/asset_control/data/asset_control_bootstrap_reply.h"
#include "app/asset_control/data/asset_control_page_reply.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

#include <functional>

namespace {

// The reading as text, or its refusal's sentence.
QString outcomeOf(const std::function<AssetControlBootstrap()> &read)
{
    // Turns a reading into one string, so that two readers can be compared on values and refusals
    // at once. Only the format exception becomes text; another exception type leaves this function
    // and ends the fuzz run as a failure.
    try {
        const AssetControlBootstrap bootstrap = read();
        QStringList parts {bootstrap.websiteUserId, QString::number(bootstrap.features.bulkLimit),
                           bootstrap.features.hierarchyVisibility ? QStringLiteral("v")
                                                                  : QStringLiteral("-")};
        for (const AssetControlScope &scope : bootstrap.scopes)
            parts << scope.key() << scope.name << scope.parentType.value_or(QStringLiteral("-"))
                  << scope.parentId.value_or(QStringLiteral("-"))
                  << QString::number(scope.assetCount.value_or(-1))
                  << (scope.isActive ? QStringLiteral("a") : QStringLiteral("i"))
                  << scope.accountStatus << QString::number(scope.accountStatusKnown.value_or(2))
                  << QString::number(
                         scope.assetCounts ? scope.assetCounts->of(AssetControlStatus::all) : -1);
        return parts.join(u'|');
    } catch (const AssetControlFormatException &error) {
        return QStringLiteral("refused: ") + error.message();
    }
}

// Works like outcomeOf(), for a page: its own fields first, then those of each asset in order, so
// a different order of rows also shows as a difference.
QString pageOutcomeOf(const std::function<AssetControlPage()> &read)
{
    try {
        const AssetControlPage page = read();
        QStringList parts {page.nextCursor.value_or(QStringLiteral("-")),
                           page.scope.key(),
                           page.query,
                           page.sort,
                           page.category,
                           QString::number(page.totalMatching.value_or(-1))};
        for (const AssetControlAsset &asset : page.items)
            parts << asset.id << asset.reference << asset.name
                  << asset.clientId.value_or(QStringLiteral("-"))
                  << asset.customerId.value_or(QStringLiteral("-"))
                  << asset.siteId.value_or(QStringLiteral("-")) << asset.statusLabel()
                  << asset.revision << asset.categoryIds().join(u',')
                  << QString::number(asset.engineHours.value_or(-1))
                  << QString::fromUtf8(
                         QJsonDocument(asset.snapshot()).toJson(QJsonDocument::Compact));
        return parts.join(u'|');
    } catch (const AssetControlFormatException &error) {
        return QStringLiteral("refused: ") + error.message();
    }
}

} // namespace

// Reads the same bytes in two ways, from the text and through Qt's JSON objects, and demands equal
// outcomes. Refusal can come at two stages: the constructors refuse the body as a whole, while
// read() refuses its contents, which the outcome functions turn into text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray &body = input.rest();
    std::unique_ptr<AssetControlBootstrapReply> text;
    std::unique_ptr<AssetControlPageReply> pageText;
    try {
        pageText = std::make_unique<AssetControlPageReply>(body);
    } catch (const LiveMapException &) { }
    try {
        text = std::make_unique<AssetControlBootstrapReply>(body);
    } catch (const LiveMapException &) {
        // Both text readers must judge the body alike: if this one refuses it, the page reader
        // must have left its pointer null. A refused body ends the run here, with nothing to
        // compare.
        FUZZ_CHECK(!pageText);
        return 0;
    }
    FUZZ_CHECK(pageText);
    QJsonObject whole = QJsonDocument::fromJson(body).object();
    // A copy, so removing the items leaves the whole object intact for the readings below. For
    // {"items": [], "sort": "x"} the envelope to match is {"sort": "x"}.
    QJsonObject pageEnvelope = whole;
    pageEnvelope.remove(QStringLiteral("items"));
    FUZZ_CHECK(pageText->envelope() == pageEnvelope);
    FUZZ_CHECK(pageOutcomeOf([&pageText] { return pageText->read(); })
               == pageOutcomeOf([&whole] { return AssetControlPage::fromJson(whole); }));
    // Must be taken before the scopes are removed below: the lambda refers to the same object, and
    // a later reading would find no scopes in it.
    const QString read = outcomeOf([&whole] { return AssetControlBootstrap::fromJson(whole); });
    whole.remove(QStringLiteral("scopes"));
    FUZZ_CHECK(text->envelope() == whole);
    FUZZ_CHECK(outcomeOf([&text] { return text->read(); }) == read);
    return 0;
}
