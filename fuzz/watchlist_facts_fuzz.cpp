// The checks of a watchlist readings reply and of stored watchlist rules:
// no input breaks them, and what they accept keeps its promises.

#include "app/platform_data/map_watchlist_facts.h"
#include "app/platform_data/map_watchlist_rule.h"
#include "fuzz/fuzz_input.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

// Splits the input into a line of asset ids and a JSON rest, then gives that one document to two
// independent readers. An object is first read as a readings reply; after that any document is
// read as stored rules, even when the reply was refused. A LiveMapFormatException counts as a
// proper refusal, while any other exception escapes and ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    // First line: the batch's asset ids, separated by spaces.
    const QStringList batch = input.takeTextLine().split(u' ', Qt::SkipEmptyParts);
    const QJsonDocument document = QJsonDocument::fromJson(input.rest());
    // A fixed time, so that the same input takes the same path on every run.
    const QDateTime now
        = QDateTime::fromString(QStringLiteral("2025-05-01T12:00:00Z"), Qt::ISODate);

    if (document.isObject()) {
        try {
            const MapWatchlistFactsBatch read = readMapWatchlistFactsReply(
                document.object(), batch, QStringLiteral("101"), std::nullopt, {});
            FUZZ_CHECK(read.freshnessMinutes >= 1 && read.freshnessMinutes <= 1440);
            // Only an upper bound: ids repeated on the batch line count each time here, while the
            // set below allows one reading per asset.
            FUZZ_CHECK(read.facts.size() <= batch.size());
            QSet<QString> seen;
            for (const MapWatchlistFacts &facts : read.facts) {
                FUZZ_CHECK(batch.contains(facts.assetId()) && !seen.contains(facts.assetId()));
                seen.insert(facts.assetId());
                // Walks the enumerators by number and ends at speed, so a field declared after it
                // would go unchecked.
                for (int field = 0; field <= int(MapWatchlistField::speed); ++field) {
                    const auto value = facts.valueFor(MapWatchlistField(field), now);
                    if (const double *number = value ? std::get_if<double>(&*value) : nullptr)
                        FUZZ_CHECK(std::isfinite(*number) && *number >= 0);
                }
            }
        } catch (const LiveMapFormatException &) { }
    }
    try {
        // Input that is not JSON gives a null document, which reaches the rules reader as an empty
        // object.
        const QList<MapWatchlistRule> rules = parseMapWatchlistRules(
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
        FUZZ_CHECK(rules.size() <= 8);
        for (const MapWatchlistRule &rule : rules) {
            // A rule reads back as itself.
            const QJsonDocument text = QJsonDocument::fromJson(rule.toJsonText());
            FUZZ_CHECK(MapWatchlistRule::fromJson(text.object()) == rule);
        }
    } catch (const LiveMapFormatException &) { }
    return 0;
}
