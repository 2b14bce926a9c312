/*
 * Keeps a synced snapshot in SQLite tables and answers lookups from them. Snapshot records pass
 * through the write helpers into rows, and rows come back as Cached records, so column names have
 * to agree on both sides. applySnapshot refills the tables and upsertAsset refreshes one asset
 * with its guides; both clear old rows first, in the same transaction, because the helpers only
 * add. Serials are stored normalised, and the serial lookups depend on that. The sync_meta row
 * with id 0 holds the state of the last sync, used for staleness and as the fallback user for
 * inductions.
 */
#include "app/prestart_data/store/asset_cache.h"

#include "app/prestart_data/api/sync_snapshot.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/cache_schema.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

using namespace cache_schema;

// Columns are found by name, so the query must select all of those read here, in any order. The
// optional ones keep a NULL apart from zero or an empty text.
CachedAsset assetFrom(const SQLite::Statement &row)
{
    CachedAsset asset;
    asset.id = requiredInteger(row, "id");
    asset.reference = requiredText(row, "reference");
    asset.name = requiredText(row, "name");
    asset.imageUrl = optionalText(row, "image_url");
    asset.site = optionalText(row, "site");
    asset.customer = optionalText(row, "customer");
    asset.client = optionalText(row, "client");
    asset.includeLinkedQualifications = requiredBoolean(row, "include_linked_qualifications");
    asset.offlineEligible = requiredBoolean(row, "offline_eligible");
    asset.preStartStatus = optionalText(row, "pre_start_status");
    asset.hourMeter = optionalReal(row, "hour_meter");
    asset.meters = optionalInteger(row, "meters");
    asset.siteId = optionalInteger(row, "site_id");
    asset.customerId = optionalInteger(row, "customer_id");
    asset.clientId = optionalInteger(row, "client_id");
    return asset;
}

// A NOT NULL setting column of a checklist or a question.
void readSetting(const SQLite::Statement &row, const char *column, bool &field)
{
    field = requiredBoolean(row, column);
}

// The type of the field picks the overload, so one generic visitor can read both switches and
// texts. A setting of a third type needs an overload of its own.
void readSetting(const SQLite::Statement &row, const char *column, QString &field)
{
    field = requiredText(row, column);
}

// A visitor that appends each setting to a row being written.
auto appendedTo(StoreRow &row)
{
    // The lambda holds the row by reference, so it must be used while that row is alive. Settings
    // land after the columns already in the row.
    return [&row](const char *column, const auto &field) {
        row.append({QLatin1StringView(column), field});
    };
}

CachedGuide guideFrom(const SQLite::Statement &row)
{
    CachedGuide guide;
    guide.id = requiredInteger(row, "id");
    guide.name = optionalText(row, "name");
    // The visitor supplies the column names here and in writeGuide, so a setting added to it is
    // both read and written. The table needs the matching column.
    visitGuideSettings(guide,
                       [&](const char *column, auto &field) { readSetting(row, column, field); });
    return guide;
}

CachedQuestion questionFrom(const SQLite::Statement &row)
{
    CachedQuestion question;
    question.id = requiredInteger(row, "id");
    question.guideId = requiredInteger(row, "guide_id");
    question.order = requiredInteger(row, "order");
    question.title = requiredText(row, "title");
    question.context = optionalText(row, "context");
    question.imageUrl = optionalText(row, "image_url");
    // The same visitor runs in writeQuestion, which keeps the switch columns equal on both sides.
    visitQuestionSwitches(
        question, [&](const char *column, bool &field) { readSetting(row, column, field); });
    question.updatedAt = optionalDateTime(row, "updated_at");
    return question;
}

CachedDocument documentFrom(const SQLite::Statement &row)
{
    CachedDocument document;
    document.id = requiredInteger(row, "id");
    document.guideId = requiredInteger(row, "guide_id");
    document.title = optionalText(row, "title");
    document.context = optionalText(row, "context");
    document.url = requiredText(row, "url");
    document.requiredToBeYes = requiredBoolean(row, "required_to_be_yes");
    return document;
}

SyncMetaRow metaFrom(const SQLite::Statement &row)
{
    SyncMetaRow meta;
    meta.id = requiredInteger(row, "id");
    meta.serverTime = optionalText(row, "server_time");
    meta.etag = optionalText(row, "etag");
    meta.lastSyncAt = optionalDateTime(row, "last_sync_at");
    meta.staleSyncWarningDays = requiredInteger(row, "stale_sync_warning_days");
    meta.websiteUserId = optionalInteger(row, "website_user_id");
    meta.kioskAssetNamed = requiredBoolean(row, "kiosk_asset_named");
    meta.kioskAssetId = optionalInteger(row, "kiosk_asset_id");
    return meta;
}

// An asset id and one of its serials.
QPair<qint64, QString> serialFrom(const SQLite::Statement &row)
{
    return {requiredInteger(row, "asset_id"), requiredText(row, "serial")};
}

// The inverse of the level texts that writeRequirement stores. The two lists have to change
// together, or rows of a new level are written and then dropped on reading.
std::optional<InductionLevel> inductionLevelNamed(const QString &name)
{
    static const QHash<QString, InductionLevel> levels {
        {QStringLiteral("asset"), InductionLevel::asset},
        {QStringLiteral("site"), InductionLevel::site},
        {QStringLiteral("customer"), InductionLevel::customer},
        {QStringLiteral("client"), InductionLevel::client}};
    const auto found = levels.constFind(name);
    return found == levels.cend() ? std::nullopt : std::optional<InductionLevel>(*found);
}

// None for a row whose level names no place.
std::optional<InductionRequirement> requirementFrom(const SQLite::Statement &row)
{
    // An unknown level gives none rather than an error, so one such row does not spoil the query;
    // inductionContext leaves it out.
    const std::optional<InductionLevel> level = inductionLevelNamed(requiredText(row, "level"));
    if (!level)
        return std::nullopt;
    return InductionRequirement {requiredInteger(row, "induction_id"), *level,
                                 requiredInteger(row, "place_id"),
                                 optionalDateTime(row, "next_due")};
}

// Builds the marks for an IN list: a count of 3 gives "?, ?, ?" and 0 gives an empty text. The
// callers of rowsForIds return early when they have no ids.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

// The rows of a query whose parameters are the ids, in order.
template<typename Read>
auto rowsForIds(StoreConnection &db, const QString &sql, const QList<qint64> &ids, Read read)
{
    // The sql must contain %1 where the marks go. Only question marks enter the text; the ids
    // themselves are bound as parameters.
    StoreStatement statement = db.prepared(sql.arg(placeholders(ids.size())).toStdString());
    for (int i = 0; i < ids.size(); ++i)
        bindValue(statement, i + 1, ids[i]);
    return readRows(statement, read);
}

// The rows that tie an asset to each of its serials, guides or qualifications.
template<typename Value>
void writeLinks(StoreConnection &db, const StoreTable &table, qint64 assetId, const QString &column,
                const QList<Value> &values, OnConflict conflict)
{
    // Only adds rows: a link that is no longer in the list stays until the caller deletes it. The
    // conflict rule decides what happens when a value repeats.
    for (const Value &value : values)
        insertRow(db, table,
                  {{column, QVariant::fromValue(value)}, {QStringLiteral("asset_id"), assetId}},
                  conflict);
}

// Stored serials get the same form that assetBySerial gives its search text, which lets that
// lookup compare with plain equality.
QStringList normalisedSerials(const QStringList &serials)
{
    QStringList normal;
    normal.reserve(serials.size());
    for (const QString &serial : serials)
        normal.append(AssetCache::normaliseSerial(serial));
    return normal;
}

// Writes the asset row and its four kinds of link. Links from an earlier write are not removed
// here, so applySnapshot empties the tables first and upsertAsset deletes this asset's links.
void writeAsset(StoreConnection &db, const SnapshotAsset &asset)
{
    insertRow(db, cachedAssets(),
              {{QStringLiteral("id"), asset.id},
               {QStringLiteral("reference"), asset.assetReference},
               {QStringLiteral("name"), asset.assetName},
               {QStringLiteral("image_url"), rowValue(asset.imageUrl)},
               {QStringLiteral("site"), rowValue(asset.siteName)},
               {QStringLiteral("customer"), rowValue(asset.customerName)},
               {QStringLiteral("client"), rowValue(asset.clientLabel)},
               {QStringLiteral("include_linked_qualifications"), asset.includeLinkedQualifications},
               {QStringLiteral("offline_eligible"), asset.offlineEligible},
               {QStringLiteral("pre_start_status"), rowValue(asset.preStartStatus)},
               {QStringLiteral("hour_meter"), rowValue(asset.hourMeter)},
               {QStringLiteral("meters"), rowValue(asset.meters)},
               {QStringLiteral("site_id"), rowValue(asset.siteId)},
               {QStringLiteral("customer_id"), rowValue(asset.customerId)},
               {QStringLiteral("client_id"), rowValue(asset.clientId)}},
              OnConflict::replace);
    const QString serial = QStringLiteral("serial");
    // With replace, a serial row that clashes with a stored one takes its place, so the later
    // write wins. The guide and qualification links below use ignore, which keeps the row already
    // there.
    writeLinks(db, cachedSerials(), asset.id, serial, normalisedSerials(asset.serials),
               OnConflict::replace);
    writeLinks(db, cachedTrackerSerials(), asset.id, serial,
               normalisedSerials(asset.trackerSerials), OnConflict::replace);
    writeLinks(db, cachedAssetGuides(), asset.id, QStringLiteral("guide_id"), asset.guideIds,
               OnConflict::ignore);
    writeLinks(db, cachedAssetQualifications(), asset.id, QStringLiteral("qualification_id"),
               asset.qualificationIds, OnConflict::ignore);
}

void writeQuestion(StoreConnection &db, qint64 guideId, const SnapshotQuestion &question)
{
    StoreRow row {{QStringLiteral("id"), question.id},
                  {QStringLiteral("guide_id"), guideId},
                  {QStringLiteral("order"), question.order},
                  {QStringLiteral("title"), question.questionTitle},
                  {QStringLiteral("context"), rowValue(question.questionContext)},
                  {QStringLiteral("image_url"), rowValue(question.questionImageUrl)}};
    // Appends the switch columns to the row, so it must come before the insert below.
    visitQuestionSwitches(question, appendedTo(row));
    row.append({QStringLiteral("updated_at"), rowValue(question.updatedAt)});
    insertRow(db, cachedQuestions(), row, OnConflict::replace);
}

// Writes the guide, then its questions and documents, which carry the guide's id. Questions or
// documents that the guide has lost are not deleted here; the caller clears them beforehand.
void writeGuide(StoreConnection &db, const SnapshotGuide &guide)
{
    StoreRow row {{QStringLiteral("id"), guide.id},
                  {QStringLiteral("name"), rowValue(guide.title)}};
    visitGuideSettings(guide, appendedTo(row));
    insertRow(db, cachedGuides(), row, OnConflict::replace);
    for (const SnapshotQuestion &question : guide.questions)
        writeQuestion(db, guide.id, question);
    for (const SnapshotDocument &document : guide.documents)
        insertRow(db, cachedDocuments(),
                  {{QStringLiteral("id"), document.id},
                   {QStringLiteral("guide_id"), guide.id},
                   {QStringLiteral("title"), rowValue(document.documentTitle)},
                   {QStringLiteral("context"), rowValue(document.documentContext)},
                   {QStringLiteral("url"), document.documentUrl},
                   {QStringLiteral("required_to_be_yes"), document.requiredToBeYes}},
                  OnConflict::replace);
}

// Stores one row for each distinct sub-qualification, with a flag that has three states: true,
// false, or NULL when the snapshot gave no direct list. With sub ids 4, 5 and direct ids 5, 6, the
// rows are 4 false, 5 true and 6 true.
void writeQualification(StoreConnection &db, const SnapshotQualification &qualification)
{
    insertRow(db, cachedQualifications(),
              {{QStringLiteral("id"), qualification.id},
               {QStringLiteral("name"), rowValue(qualification.name)}},
              OnConflict::replace);
    QList<qint64> ids = qualification.subQualificationIds;
    // A direct id missing from the first list still counts as a sub-qualification, so both lists
    // are joined; the set below drops the repeats.
    if (qualification.directSubQualificationIds)
        ids += *qualification.directSubQualificationIds;
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        std::optional<bool> direct;
        // An empty direct list is still an answer and makes the flag false. Only a missing list
        // leaves it NULL, which qualificationContext reads as undecided.
        if (qualification.directSubQualificationIds)
            direct = qualification.directSubQualificationIds->contains(id);
        insertRow(db, cachedSubQualifications(),
                  {{QStringLiteral("qualification_id"), qualification.id},
                   {QStringLiteral("sub_qualification_id"), id},
                   {QStringLiteral("direct"), rowValue(direct)}},
                  OnConflict::ignore);
    }
}

// One entry per operator and qualification: the first, unless a later one
// knows a later expiry.
QList<SnapshotHeldQualification> mergedHeld(const QList<SnapshotHeldQualification> &entries)
{
    QList<SnapshotHeldQualification> merged;
    // Maps a pair of operator and qualification to its position in merged. A position stays valid
    // when the list grows and moves its elements, where a pointer would not.
    QHash<QPair<qint64, qint64>, qsizetype> index;
    for (const SnapshotHeldQualification &entry : entries) {
        const QPair<qint64, qint64> pair {entry.websiteUserId, entry.qualificationId};
        const auto found = index.constFind(pair);
        if (found == index.constEnd()) {
            index.insert(pair, merged.size());
            merged.append(entry);
            continue;
        }
        SnapshotHeldQualification &kept = merged[*found];
        // No expiry counts as unknown here: it is replaced by any known date and never replaces
        // one. Entries with none, 1 May and 1 March, in that order, leave the one for 1 May; equal
        // dates keep the earlier entry.
        if (entry.expiry && (!kept.expiry || *kept.expiry < *entry.expiry))
            kept = entry;
    }
    return merged;
}

// Spreads one requirement over a row per place: asset ids 1, 2 and site id 9 give three rows with
// the same induction and due date. A requirement that names no place writes nothing.
void writeRequirement(StoreConnection &db, const SnapshotInductionRequirement &requirement)
{
    // The level texts must be those that inductionLevelNamed knows. The lists are held by pointer
    // to avoid copying them, which works because the requirement outlives this call.
    const QList<QPair<QString, const QList<qint64> *>> levels {
        {QStringLiteral("asset"), &requirement.assetIds},
        {QStringLiteral("site"), &requirement.siteIds},
        {QStringLiteral("customer"), &requirement.customerIds},
        {QStringLiteral("client"), &requirement.clientIds}};
    for (const auto &[level, ids] : levels) {
        for (const qint64 placeId : *ids)
            insertRow(db, cachedInductionRequirements(),
                      {{QStringLiteral("website_user_id"), requirement.websiteUserId},
                       {QStringLiteral("induction_id"), requirement.inductionId},
                       {QStringLiteral("level"), level},
                       {QStringLiteral("place_id"), placeId},
                       {QStringLiteral("next_due"), rowValue(requirement.nextDue)}},
                      OnConflict::replace);
    }
}

// Deletes the rows and keeps the tables. Both callers run it inside a transaction, so the emptied
// state is not committed on its own. clear deletes sync_meta with a separate statement.
void emptySnapshotTables(StoreConnection &db)
{
    for (const StoreTable *table : snapshotTables())
        db.execute(QStringLiteral("DELETE FROM %1").arg(quotedName(table->name)).toStdString());
}

void writeMeta(StoreConnection &db, const SyncSnapshot &snapshot,
               const std::optional<QString> &etag, const QDateTime &now)
{
    // The fixed id 0 keeps this to a single row: the first sync inserts it and later ones update
    // it in place. The values are bound by position, so their order must follow the column list.
    // Absent values such as an etag overwrite the old ones too.
    db.run(
        R"(INSERT INTO "sync_meta" ("id", "server_time", "etag", "last_sync_at",
               "stale_sync_warning_days", "website_user_id", "kiosk_asset_named", "kiosk_asset_id")
           VALUES (0, ?, ?, ?, ?, ?, ?, ?)
           ON CONFLICT ("id") DO UPDATE SET "server_time" = excluded."server_time",
               "etag" = excluded."etag", "last_sync_at" = excluded."last_sync_at",
               "stale_sync_warning_days" = excluded."stale_sync_warning_days",
               "website_user_id" = excluded."website_user_id",
               "kiosk_asset_named" = excluded."kiosk_asset_named",
               "kiosk_asset_id" = excluded."kiosk_asset_id")",
        snapshot.serverTime, etag, now, snapshot.staleSyncWarningDays, snapshot.websiteUserId,
        snapshot.kioskAssetNamed, snapshot.kioskAssetId);
}

} // namespace

// Shares ownership of the database. It must not be null, since the methods use it without a check.
AssetCache::AssetCache(std::shared_ptr<CacheDatabase> database)
    : m_database(std::move(database))
{ }

// Gives the one form in which serials are stored and looked up: upper case with no whitespace, so
// " ab 12c " becomes "AB12C". After a change here, rows already cached keep the old form until
// they are written again.
QString AssetCache::normaliseSerial(const QString &serial)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString normal = serial.trimmed().toUpper();
    normal.remove(blanks);
    return normal;
}

// None until a snapshot has been applied, and again after clear.
std::optional<SyncMetaRow> AssetCache::meta() const
{
    return m_database->connection().firstRow(R"(SELECT * FROM "sync_meta" WHERE "id" = 0)",
                                             metaFrom);
}

std::optional<CachedAsset> AssetCache::assetById(qint64 assetId) const
{
    return m_database->connection().firstRow(R"(SELECT * FROM "cached_assets" WHERE "id" = ?)",
                                             assetFrom, assetId);
}

QHash<qint64, CachedAsset> AssetCache::assetsById(const QList<qint64> &assetIds) const
{
    QHash<qint64, CachedAsset> assets;
    // Repeated ids are folded so that each takes one parameter. Ids with no cached asset are
    // simply absent from the result.
    const QSet<qint64> distinct(assetIds.begin(), assetIds.end());
    if (distinct.isEmpty())
        return assets;
    for (const CachedAsset &asset :
         rowsForIds(m_database->connection(),
                    QStringLiteral(R"(SELECT * FROM "cached_assets" WHERE "id" IN (%1))"),
                    QList<qint64>(distinct.begin(), distinct.end()), assetFrom))
        assets.insert(asset.id, asset);
    return assets;
}

std::optional<CachedAsset> AssetCache::assetBySerial(const QString &text) const
{
    const QString normal = normaliseSerial(text);
    // A serial matches with or without its CPS prefix: "cps 123" looks for CPS123 and 123, and
    // "123" looks for 123 and CPS123. Tracker serials are not consulted here.
    const QString other
        = normal.startsWith(QStringLiteral("CPS")) ? normal.mid(3) : QStringLiteral("CPS") + normal;
    const std::optional<qint64> assetId = m_database->connection().firstRow(
        R"(SELECT "asset_id" FROM "cached_serials" WHERE "serial" IN (?, ?) LIMIT 1)", firstInteger,
        normal, other);
    if (!assetId)
        return std::nullopt;
    return assetById(*assetId);
}

// Finds assets whose name, reference, serial or tracker serial contains the query, ordered by
// reference. A blank query lists every cached asset.
QList<CachedAsset> AssetCache::searchAssets(const QString &query) const
{
    StoreConnection &db = m_database->connection();
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return db.rows(R"(SELECT * FROM "cached_assets" ORDER BY "reference")", assetFrom);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString words = u'%' + q + u'%';
    // Stored serials have no whitespace, so the query loses its own before it is compared with
    // them. For "AB 12", names and references are matched against %ab 12% and serials against
    // %ab12%.
    const QString joined = u'%' + QString(q).remove(blanks) + u'%';
    // An asset can match by name and by several serials; the set makes it appear once. The set has
    // no order, so the last query does the sorting.
    QSet<qint64> ids;
    for (
        const qint64 id : db.rows(
            R"(SELECT "id" FROM "cached_assets" WHERE lower("name") LIKE ? OR lower("reference") LIKE ?)",
            firstInteger, words, words))
        ids.insert(id);
    for (const char *table : {"cached_serials", "cached_tracker_serials"}) {
        // The table name is joined into the SQL because a name cannot be a bound parameter. It
        // comes from the fixed list above, not from the query text.
        for (const qint64 id : db.rows(std::string(R"(SELECT "asset_id" FROM ")") + table
                                           + R"(" WHERE lower("serial") LIKE ?)",
                                       firstInteger, joined))
            ids.insert(id);
    }
    if (ids.isEmpty())
        return {};
    return rowsForIds(
        db,
        QStringLiteral(R"(SELECT * FROM "cached_assets" WHERE "id" IN (%1) ORDER BY "reference")"),
        QList<qint64>(ids.begin(), ids.end()), assetFrom);
}

// Gives each asset its serials as one text, such as "A1, B2". An asset without serials has no
// entry, and tracker serials are left out.
QHash<qint64, QString> AssetCache::serialsFor(const QList<qint64> &assetIds) const
{
    QHash<qint64, QString> serials;
    const QSet<qint64> distinct(assetIds.begin(), assetIds.end());
    if (distinct.isEmpty())
        return serials;
    QHash<qint64, QStringList> grouped;
    for (const auto &[assetId, serial] : rowsForIds(
             m_database->connection(),
             QStringLiteral(
                 R"(SELECT "asset_id", "serial" FROM "cached_serials" WHERE "asset_id" IN (%1))"),
             QList<qint64>(distinct.begin(), distinct.end()), serialFrom))
        grouped[assetId].append(serial);
    for (auto it = grouped.begin(); it != grouped.end(); ++it) {
        QStringList texts = it.value();
        // The query sets no order, so sorting here keeps the text the same from one call to the
        // next.
        std::sort(texts.begin(), texts.end());
        serials.insert(it.key(), texts.join(QStringLiteral(", ")));
    }
    return serials;
}

// Gathers the serials and tracker serials of each asset into one text for substring matching. They
// are in lower case without whitespace, so a search term must be brought to the same form.
QHash<qint64, QString> AssetCache::serialSearchTexts() const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QHash<qint64, QString> texts;
    for (const char *table : {"cached_serials", "cached_tracker_serials"}) {
        for (const auto &[assetId, serial] : m_database->connection().rows(
                 std::string(R"(SELECT "asset_id", "serial" FROM ")") + table + R"(")",
                 serialFrom)) {
            QString &text = texts[assetId];
            text += QString(serial).toLower().remove(blanks);
            // The line break ends each serial so that a term cannot match across two of them:
            // "ab12" and "cd34" become "ab12\ncd34\n", which does not contain "12cd".
            text += u'\n';
        }
    }
    return texts;
}

// The order of the ids is not defined, and an unknown asset gives an empty list.
QList<qint64> AssetCache::guideIdsFor(qint64 assetId) const
{
    return m_database->connection().rows(
        R"(SELECT "guide_id" FROM "cached_asset_guides" WHERE "asset_id" = ?)", firstInteger,
        assetId);
}

// Returns the guide with its questions and documents, or none when the guide itself is not cached.
// A guide without questions still comes back, with an empty list.
std::optional<GuideBundle> AssetCache::guide(qint64 guideId) const
{
    StoreConnection &db = m_database->connection();
    std::optional<CachedGuide> guide
        = db.firstRow(R"(SELECT * FROM "cached_guides" WHERE "id" = ?)", guideFrom, guideId);
    if (!guide)
        return std::nullopt;
    GuideBundle bundle;
    bundle.guide = std::move(*guide);
    bundle.questions
        = db.rows(R"(SELECT * FROM "cached_questions" WHERE "guide_id" = ? ORDER BY "order", "id")",
                  questionFrom, guideId);
    bundle.documents = db.rows(R"(SELECT * FROM "cached_documents" WHERE "guide_id" = ?)",
                               documentFrom, guideId);
    return bundle;
}

QList<CachedObserver> AssetCache::observers() const
{
    return m_database->connection().rows(
        R"(SELECT "id", "name" FROM "cached_observers" ORDER BY "name")",
        [](const SQLite::Statement &row) {
            return CachedObserver {requiredInteger(row, "id"), requiredText(row, "name")};
        });
}

QHash<qint64, QString> AssetCache::qualificationNames() const
{
    StoreStatement statement
        = m_database->connection().prepared(R"(SELECT "id", "name" FROM "cached_qualifications")");
    QHash<qint64, QString> names;
    while (statement.executeStep()) {
        // A qualification without a name gets no entry, so a caller has to allow for an id that is
        // missing from the result.
        if (const std::optional<QString> name = optionalText(statement, "name"))
            names.insert(requiredInteger(statement, "id"), *name);
    }
    return names;
}

bool AssetCache::requiresQualifications(qint64 assetId) const
{
    return m_database->connection().hasRow(
        R"(SELECT 1 FROM "cached_asset_qualifications" WHERE "asset_id" = ? LIMIT 1)", assetId);
}

// Collects what is needed to judge an operator's qualifications for an asset: the required ids,
// the links between qualifications and those held. An asset that is not cached gives includeLinked
// false. The links are read for all qualifications, not just the required ones.
QualificationContext AssetCache::qualificationContext(qint64 assetId,
                                                      std::optional<qint64> websiteUserId) const
{
    StoreConnection &db = m_database->connection();
    QualificationContext context;
    const std::optional<CachedAsset> asset = assetById(assetId);
    context.includeLinked = asset && asset->includeLinkedQualifications;
    context.requiredIds = db.rows(
        R"(SELECT "qualification_id" FROM "cached_asset_qualifications" WHERE "asset_id" = ?)",
        firstInteger, assetId);
    StoreStatement subs = db.prepared(
        R"(SELECT "qualification_id", "sub_qualification_id", "direct" FROM "cached_sub_qualifications")");
    QSet<qint64> undecided;
    while (subs.executeStep()) {
        const qint64 q = requiredInteger(subs, "qualification_id");
        const qint64 s = requiredInteger(subs, "sub_qualification_id");
        const std::optional<bool> direct = optionalBoolean(subs, "direct");
        context.linked[q].append(s);
        // Creates the entry even when no sub-qualification proves direct. An empty list therefore
        // means that none is direct, while a missing entry means that this is not known.
        QList<qint64> &directs = context.direct[q];
        if (!direct)
            undecided.insert(q);
        else if (*direct)
            directs.append(s);
    }
    // Done after the loop because a later row of the same qualification would create the entry
    // again. Rows (1, 4, false), (1, 5, true) and (2, 6, NULL) give linked 1: 4, 5 and 2: 6, but
    // direct only 1: 5.
    for (const qint64 q : undecided)
        context.direct.remove(q);
    // Without an operator the held list is left at its default, and the rest of the context is
    // still filled.
    if (websiteUserId)
        context.held = db.rows(
            R"(SELECT "qualification_id", "expiry" FROM "cached_held_qualifications" WHERE "website_user_id" = ?)",
            [](const SQLite::Statement &row) {
                return HeldQualification {requiredInteger(row, "qualification_id"),
                                          optionalDateTime(row, "expiry")};
            },
            *websiteUserId);
    return context;
}

// Returns an operator's induction requirements together with the asset's place. None means that
// there is no operator, the asset is not cached, or no requirement rows exist for the operator; it
// is not the same as a context with an empty list.
std::optional<InductionContext>
AssetCache::inductionContext(qint64 assetId, std::optional<qint64> websiteUserId) const
{
    // With no operator given, the user recorded by the last applied snapshot is taken, which may
    // itself be absent.
    if (!websiteUserId) {
        const std::optional<SyncMetaRow> row = meta();
        websiteUserId = row ? row->websiteUserId : std::nullopt;
    }
    if (!websiteUserId)
        return std::nullopt;
    const std::optional<CachedAsset> asset = assetById(assetId);
    if (!asset)
        return std::nullopt;
    StoreConnection &db = m_database->connection();
    const QList<std::optional<InductionRequirement>> rows = db.rows(
        R"(SELECT "induction_id", "level", "place_id", "next_due" FROM "cached_induction_requirements" WHERE "website_user_id" = ?)",
        requirementFrom, *websiteUserId);
    // Tests the rows before unknown levels are dropped, so an operator whose rows all have unknown
    // levels gets a context with no requirements instead of none.
    if (rows.isEmpty())
        return std::nullopt;
    InductionContext context;
    for (const std::optional<InductionRequirement> &requirement : rows) {
        if (requirement)
            context.requirements.append(*requirement);
    }
    StoreStatement names = db.prepared(R"(SELECT "id", "name" FROM "cached_inductions")");
    // An induction without a name is entered with an empty text, so its id is still found.
    while (names.executeStep())
        context.names.insert(requiredInteger(names, "id"),
                             optionalText(names, "name").value_or(QString()));
    // Filled by position: asset, site, customer, client. All but the asset id may be absent.
    context.place = {asset->id, asset->siteId, asset->customerId, asset->clientId};
    return context;
}

bool AssetCache::isSyncStale(const QDateTime &now) const
{
    const std::optional<SyncMetaRow> row = meta();
    // A cache that was never synced counts as stale.
    if (!row || !row->lastSyncAt)
        return true;
    // The division drops part days. With a limit of 3, an age of 2 days 23 hours (255,600 s)
    // counts as 2 and is not stale; at 259,200 s it becomes 3 and is.
    const qint64 days = row->lastSyncAt->secsTo(now) / 86'400;
    return days >= row->staleSyncWarningDays;
}

// Replaces the cached snapshot in one transaction and returns whether it did so. The operator
// lists and nativeLivePrestarts of the snapshot are not stored here.
bool AssetCache::applySnapshot(const SyncSnapshot &snapshot, const std::optional<QString> &etag,
                               const std::function<bool()> &current, const QDateTime &now)
{
    StoreConnection &db = m_database->connection();
    bool written = false;
    db.transaction([&] {
        // Asked inside the transaction and before anything is deleted, so a snapshot that is no
        // longer wanted leaves the cache as it was and the method returns false.
        if (!current())
            return;
        emptySnapshotTables(db);
        for (const SnapshotAsset &asset : snapshot.assets)
            writeAsset(db, asset);
        for (const SnapshotGuide &guide : snapshot.guides)
            writeGuide(db, guide);
        for (const SnapshotQualification &qualification : snapshot.qualifications)
            writeQualification(db, qualification);
        // Merged first because replace alone would choose between repeated entries by position
        // instead of by the later expiry.
        for (const SnapshotHeldQualification &held : mergedHeld(snapshot.heldQualifications))
            insertRow(db, cachedHeldQualifications(),
                      {{QStringLiteral("website_user_id"), held.websiteUserId},
                       {QStringLiteral("qualification_id"), held.qualificationId},
                       {QStringLiteral("expiry"), rowValue(held.expiry)}},
                      OnConflict::replace);
        for (const SnapshotObserver &observer : snapshot.observers)
            insertRow(
                db, cachedObservers(),
                {{QStringLiteral("id"), observer.id}, {QStringLiteral("name"), observer.fullName}},
                OnConflict::replace);
        for (const SnapshotInduction &induction : snapshot.inductions)
            insertRow(db, cachedInductions(),
                      {{QStringLiteral("id"), induction.id},
                       {QStringLiteral("name"), rowValue(induction.name)}},
                      OnConflict::replace);
        for (const SnapshotInductionRequirement &requirement : snapshot.inductionRequirements)
            writeRequirement(db, requirement);
        // Writes the etag and sync time in the same transaction as the rows, so they describe the
        // data that is actually stored.
        writeMeta(db, snapshot, etag, now);
        written = true;
    });
    return written;
}

// Moves only the sync time, from which isSyncStale counts; the etag, server time and rows stay.
// Before any snapshot has been applied there is no row to update, so nothing changes.
void AssetCache::recordUnchangedSync(const QDateTime &now)
{
    m_database->connection().run(R"(UPDATE "sync_meta" SET "last_sync_at" = ? WHERE "id" = 0)",
                                 now);
}

// Refreshes one asset and the given guides, leaving other assets and sync_meta alone. Links to
// guides come from the asset's own guideIds; passing a guide stores it but does not link it.
void AssetCache::upsertAsset(const SnapshotAsset &asset, const QList<SnapshotGuide> &guides)
{
    StoreConnection &db = m_database->connection();
    db.transaction([&] {
        // The write helpers only add, so without this a serial or guide link that the asset has
        // lost would stay in the cache.
        for (const char *table : {"cached_serials", "cached_tracker_serials", "cached_asset_guides",
                                  "cached_asset_qualifications"})
            db.run(std::string("DELETE FROM \"") + table + "\" WHERE \"asset_id\" = ?", asset.id);
        for (const SnapshotGuide &guide : guides) {
            // For the same reason, questions and documents go before the guide is written again.
            // Guides that were not passed in keep theirs.
            for (const char *table : {"cached_questions", "cached_documents"})
                db.run(std::string("DELETE FROM \"") + table + "\" WHERE \"guide_id\" = ?",
                       guide.id);
        }
        writeAsset(db, asset);
        for (const SnapshotGuide &guide : guides)
            writeGuide(db, guide);
    });
}

// Removes the snapshot and the sync state together, so no etag outlives the data it belongs to.
// Afterwards meta gives none and isSyncStale returns true.
void AssetCache::clear()
{
    StoreConnection &db = m_database->connection();
    db.transaction([&] {
        emptySnapshotTables(db);
        db.execute(R"(DELETE FROM "sync_meta")");
    });
}
