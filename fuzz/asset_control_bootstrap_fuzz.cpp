// The bootstrap reply read from its text: any bytes are refused as the
// platform client refuses them, or read to the same scopes, features and
// refusals as Qt's objects of the same reply give.

#include "app/asset_control/data/asset_control_bootstrap_reply.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

#include <functional>

namespace {

// The reading as text, or its refusal's sentence.
QString outcomeOf(const std::function<AssetControlBootstrap()> &read)
{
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray &body = input.rest();
    std::unique_ptr<AssetControlBootstrapReply> text;
    try {
        text = std::make_unique<AssetControlBootstrapReply>(body);
    } catch (const LiveMapException &) {
        return 0;
    }
    QJsonObject whole = QJsonDocument::fromJson(body).object();
    const QString read = outcomeOf([&whole] { return AssetControlBootstrap::fromJson(whole); });
    whole.remove(QStringLiteral("scopes"));
    FUZZ_CHECK(text->envelope() == whole);
    FUZZ_CHECK(outcomeOf([&text] { return text->read(); }) == read);
    return 0;
}
