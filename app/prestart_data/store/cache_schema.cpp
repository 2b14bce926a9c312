/*
 * Describes the cache tables as data, from which new files are created and missing columns are
 * added during upgrades. Small helpers build the common column kinds, and each table function
 * returns one static description, built on its first call and living until the program ends. The
 * two lists at the end hold pointers to those same descriptions: one for creating a file, one for
 * emptying it before a snapshot is written. A change to a table here reaches existing files only
 * through an upgrade step and a higher version number.
 */
#include "app/prestart_data/store/cache_schema.h"

namespace cache_schema {

namespace {

// The single quotes belong to the value, because a default is written as SQL text.
const QString kNone = QStringLiteral("'none'");

// A key column is not nullable and has no default. Unlike a required column, it leaves the last
// value false.
StoreColumn key(const char *name)
{
    return {QLatin1StringView(name), ColumnKind::integer, false, std::nullopt, false};
}

// Nullable unless required. A required column carries no default, so an insert has to supply its
// value.
StoreColumn integer(const char *name, bool required = false)
{
    return {QLatin1StringView(name), ColumnKind::integer, !required, std::nullopt, required};
}

StoreColumn text(const char *name, bool required = false)
{
    return {QLatin1StringView(name), ColumnKind::text, !required, std::nullopt, required};
}

// Not nullable, with the fallback as SQL text: true gives "1" and false gives "0". The default
// also lets a flag be added to a table that already has rows, since SQLite refuses a new NOT NULL
// column without one.
StoreColumn flag(const char *name, bool fallback)
{
    return {QLatin1StringView(name), ColumnKind::boolean, false,
            fallback ? QStringLiteral("1") : QStringLiteral("0"), false};
}

// Nullable without a default, so a missing time stays distinguishable from a real one.
StoreColumn dateTime(const char *name)
{
    return {QLatin1StringView(name), ColumnKind::dateTime, true, std::nullopt, false};
}

} // namespace

// The columns that upgrades add here are nullable or have a default, and later additions must be
// too. Rows older than offline_eligible read as eligible through its default of 1.
const StoreTable &cachedAssets()
{
    static const StoreTable table {QStringLiteral("cached_assets"),
                                   {key("id"),
                                    text("reference", true),
                                    text("name", true),
                                    text("image_url"),
                                    text("site"),
                                    text("customer"),
                                    text("client"),
                                    flag("include_linked_qualifications", false),
                                    flag("offline_eligible", true),
                                    text("pre_start_status"),
                                    {QStringLiteral("hour_meter"), ColumnKind::real},
                                    integer("meters"),
                                    integer("site_id"),
                                    integer("customer_id"),
                                    integer("client_id")},
                                   {QStringLiteral("id")}};
    return table;
}

// The serial alone is the key, so a sticker serial leads to one asset at most. Storing the same
// serial for a second asset conflicts with the first row.
const StoreTable &cachedSerials()
{
    static const StoreTable table {QStringLiteral("cached_serials"),
                                   {text("serial", true), integer("asset_id", true)},
                                   {QStringLiteral("serial")}};
    return table;
}

// Here the asset is part of the key, so one tracker serial may be listed for several assets. A
// lookup by serial can therefore give more than one row, unlike in cached_serials.
const StoreTable &cachedTrackerSerials()
{
    static const StoreTable table {QStringLiteral("cached_tracker_serials"),
                                   {text("serial", true), integer("asset_id", true)},
                                   {QStringLiteral("serial"), QStringLiteral("asset_id")}};
    return table;
}

// One row for each pair: an asset with guides 7 and 9 has two rows, and a guide shared by two
// assets also has two. Repeating a pair conflicts with the key.
const StoreTable &cachedAssetGuides()
{
    static const StoreTable table {QStringLiteral("cached_asset_guides"),
                                   {integer("asset_id", true), integer("guide_id", true)},
                                   {QStringLiteral("asset_id"), QStringLiteral("guide_id")}};
    return table;
}

// Holds the qualification ids an asset requires. The pair is the key, so a requirement is stored
// once per asset however often the source lists it.
const StoreTable &cachedAssetQualifications()
{
    static const StoreTable table {
        QStringLiteral("cached_asset_qualifications"),
        {integer("asset_id", true), integer("qualification_id", true)},
        {QStringLiteral("asset_id"), QStringLiteral("qualification_id")}};
    return table;
}

// Only the name may be null. Every setting has a default, so a row written with just an id reads
// as a guide with all flags off and the meter type 'none'.
const StoreTable &cachedGuides()
{
    static const StoreTable table {
        QStringLiteral("cached_guides"),
        {key("id"),
         text("name"),
         flag("signature_required", false),
         flag("nominate_observer", false),
         flag("randomise_questions", false),
         flag("allow_hours_update", false),
         flag("require_hours_update", false),
         flag("require_kilometers_update", false),
         {QStringLiteral("meter_type_to_update_kms"), ColumnKind::text, false, kNone},
         flag("is_on_hire_checklist", false)},
        {QStringLiteral("id")}};
    return table;
}

// "order" is an SQL keyword, so hand-written statements must quote it. Questions that leave it out
// share the default 0, which is why reading them in a fixed sequence needs the id as a second sort
// key.
const StoreTable &cachedQuestions()
{
    static const StoreTable table {
        QStringLiteral("cached_questions"),
        {key("id"),
         integer("guide_id", true),
         {QStringLiteral("order"), ColumnKind::integer, false, QStringLiteral("0")},
         text("title", true),
         text("context"),
         text("image_url"),
         flag("required_to_be_yes", false),
         flag("no_still_operates", false),
         flag("image_required_for_yes_response", false),
         flag("generate_work_order_on_failure", false),
         dateTime("updated_at")},
        {QStringLiteral("id")}};
    return table;
}

// A document belongs to one guide through guide_id. The title and context may be missing, but a
// document without a url cannot be stored.
const StoreTable &cachedDocuments()
{
    static const StoreTable table {QStringLiteral("cached_documents"),
                                   {key("id"), integer("guide_id", true), text("title"),
                                    text("context"), text("url", true),
                                    flag("required_to_be_yes", false)},
                                   {QStringLiteral("id")}};
    return table;
}

const StoreTable &cachedQualifications()
{
    static const StoreTable table {
        QStringLiteral("cached_qualifications"), {key("id"), text("name")}, {QStringLiteral("id")}};
    return table;
}

// "direct" is nullable with no default, so it has three readings: 1 for direct, 0 for not direct,
// and null for undecided. Rows written before the column was added read as null, which keeps them
// from being taken for a definite no.
const StoreTable &cachedSubQualifications()
{
    static const StoreTable table {
        QStringLiteral("cached_sub_qualifications"),
        {integer("qualification_id", true),
         integer("sub_qualification_id", true),
         {QStringLiteral("direct"), ColumnKind::boolean, true}},
        {QStringLiteral("qualification_id"), QStringLiteral("sub_qualification_id")}};
    return table;
}

// The user is part of the key, so the table can hold several operators' qualifications side by
// side. A row with a null expiry still says that the qualification is held; a missing row says
// that it is not on record.
const StoreTable &cachedHeldQualifications()
{
    static const StoreTable table {
        QStringLiteral("cached_held_qualifications"),
        {integer("website_user_id", true), integer("qualification_id", true), dateTime("expiry")},
        {QStringLiteral("website_user_id"), QStringLiteral("qualification_id")}};
    return table;
}

const StoreTable &cachedInductions()
{
    static const StoreTable table {
        QStringLiteral("cached_inductions"), {key("id"), text("name")}, {QStringLiteral("id")}};
    return table;
}

// All four key columns are needed, since one induction may be required of the same user at several
// places. Induction 2 at sites 10 and 11 gives two rows that differ only in place_id, and asset 10
// differs from site 10 only in level.
const StoreTable &cachedInductionRequirements()
{
    static const StoreTable table {
        QStringLiteral("cached_induction_requirements"),
        {integer("website_user_id", true), integer("induction_id", true), text("level", true),
         integer("place_id", true), dateTime("next_due")},
        {QStringLiteral("website_user_id"), QStringLiteral("induction_id"), QStringLiteral("level"),
         QStringLiteral("place_id")}};
    return table;
}

const StoreTable &cachedObservers()
{
    static const StoreTable table {QStringLiteral("cached_observers"),
                                   {key("id"), text("name", true)},
                                   {QStringLiteral("id")}};
    return table;
}

// The id defaults to 0, the one row the sync state uses, and the warning days default to 3 as in
// SyncMetaRow. The kiosk flag and id are separate columns, so a null id with the flag set can be
// told from a null id with it unset.
const StoreTable &syncMeta()
{
    static const StoreTable table {
        QStringLiteral("sync_meta"),
        {{QStringLiteral("id"), ColumnKind::integer, false, QStringLiteral("0")},
         text("server_time"),
         text("etag"),
         dateTime("last_sync_at"),
         {QStringLiteral("stale_sync_warning_days"), ColumnKind::integer, false,
          QStringLiteral("3")},
         integer("website_user_id"),
         flag("kiosk_asset_named", false),
         integer("kiosk_asset_id")},
        {QStringLiteral("id")}};
    return table;
}

// A new file gets exactly these tables. A table added later belongs in this list for new files and
// in an upgrade step for existing ones.
const QList<const StoreTable *> &tables()
{
    static const QList<const StoreTable *> all {&cachedAssets(),
                                                &cachedSerials(),
                                                &cachedTrackerSerials(),
                                                &cachedAssetGuides(),
                                                &cachedAssetQualifications(),
                                                &cachedGuides(),
                                                &cachedQuestions(),
                                                &cachedDocuments(),
                                                &cachedQualifications(),
                                                &cachedSubQualifications(),
                                                &cachedHeldQualifications(),
                                                &cachedInductions(),
                                                &cachedInductionRequirements(),
                                                &cachedObservers(),
                                                &syncMeta()};
    return all;
}

// sync_meta is left out, so emptying these tables does not itself erase the sync state. Tables
// that refer to others by id come first and the ones they refer to follow. A new snapshot table
// missing here would keep its rows from the earlier snapshot.
const QList<const StoreTable *> &snapshotTables()
{
    static const QList<const StoreTable *> emptied {&cachedSerials(),
                                                    &cachedTrackerSerials(),
                                                    &cachedAssetGuides(),
                                                    &cachedAssetQualifications(),
                                                    &cachedQuestions(),
                                                    &cachedDocuments(),
                                                    &cachedSubQualifications(),
                                                    &cachedHeldQualifications(),
                                                    &cachedInductionRequirements(),
                                                    &cachedAssets(),
                                                    &cachedGuides(),
                                                    &cachedQualifications(),
                                                    &cachedInductions(),
                                                    &cachedObservers()};
    return emptied;
}

} // namespace cache_schema
