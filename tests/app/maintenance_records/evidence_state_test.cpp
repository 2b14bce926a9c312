/*
 * Checks the evidence state without a screen or server: which tool it opens on, which tools it
 * offers, and the query it builds for a read. The first test walks a table of records and offered
 * resources, and the second sets the public filter fields and compares the result.
 */
#include "app/maintenance/records/maintenance_evidence_state.h"
#include "tests/app/maintenance_records/records_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Builds the least context the state needs: a selected client and the resources on offer. An empty
// list sets no limit, as the "all offered" case shows.
MaintenanceScreenContext offering(QStringList resources)
{
    MaintenanceScreenContext screen;
    screen.bootstrap.selectedClientId = QStringLiteral("201");
    screen.bootstrap.resources = std::move(resources);
    return screen;
}

TEST(EvidenceState, OpensOnAnOfferedToolOfItsRecord)
{
    const MaintenanceRecord order = record(MaintenanceSection::orders, recordMap({}));
    const MaintenanceRecord guide = record(MaintenanceSection::guides, recordMap({}));
    // The record is held by reference, so order and guide must be declared before the table and
    // outlive it.
    struct Case
    {
        const char *what;
        const MaintenanceRecord &record;
        QStringList resources;
        const char *asked;
        const char *opened;
        QStringList chips;
    };
    // A tool that does not belong to the record, or is not offered, gives way to the first offered
    // one: with documents and comments on offer, evidence opens documents. With none offered, the
    // state still names evidence but shows no chips.
    const Case cases[] = {
        {"all offered",
         order,
         {},
         "comments",
         "comments",
         {"Photos & signature", "Documents", "Handover notes"}},
        {"a guide's tools",
         guide,
         {},
         "guide_tools",
         "guide_tools",
         {"Reference images", "Documents", "History & copying"}},
        {"not for a work order",
         order,
         {},
         "guide_tools",
         "evidence",
         {"Photos & signature", "Documents", "Handover notes"}},
        {"not for a guide",
         guide,
         {},
         "comments",
         "evidence",
         {"Reference images", "Documents", "History & copying"}},
        {"the first offered",
         order,
         {"documents", "comments"},
         "evidence",
         "documents",
         {"Documents", "Handover notes"}},
        {"none offered", order, {"billing"}, "documents", "evidence", {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        const MaintenanceEvidenceState state(offering(each.resources), each.record,
                                             QString::fromLatin1(each.asked));
        EXPECT_EQ(state.resource(), QString::fromLatin1(each.opened));
        QStringList chips;
        for (const auto &[name, label] : state.resources())
            chips.append(label);
        EXPECT_EQ(chips, each.chips);
        EXPECT_EQ(state.revision(), QStringLiteral("4")) << "the record's revision at first";
    }
}

TEST(EvidenceState, AsksForTheHistoryWithTheFiltersSet)
{
    const MaintenanceRecord guide = record(MaintenanceSection::guides, recordMap({}));
    MaintenanceEvidenceState state(offering({}), guide, QStringLiteral("guide_tools"));
    // Filters left blank are omitted altogether, so an untouched history sends no query.
    EXPECT_TRUE(state.query(std::nullopt).isEmpty());
    state.sourceId = QStringLiteral("9001");
    state.status = QStringLiteral("open");
    state.search = QStringLiteral("brake");
    state.assetId = QStringLiteral("303");
    state.startDay = QStringLiteral("2026-01-01");
    state.endDay = QStringLiteral("2026-01-31");
    const MaintenanceQuery expected {
        {"source_id", "9001"},   {"status", "open"},    {"q", "brake"}, {"asset_id", "303"},
        {"start", "2026-01-01"}, {"end", "2026-01-31"}, {"cursor", "3"}};
    // The cursor for the next page is added to the filters and does not replace them.
    EXPECT_EQ(state.query(QStringLiteral("3")), expected);
    MaintenanceEvidenceState photos(offering({}), guide, QStringLiteral("evidence"));
    // Outside the history the cursor is ignored, and the query carries just the section.
    EXPECT_EQ(photos.query(QStringLiteral("3")), (MaintenanceQuery {{"section", "guides"}}));
}

} // namespace
