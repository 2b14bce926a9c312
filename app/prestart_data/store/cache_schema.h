#pragma once

#include "app/prestart_data/store/store_table.h"

#include <QList>

// The cache database's fifteen tables, in the order a new file creates them.
namespace cache_schema {

inline constexpr int kVersion = 8;

const StoreTable &cachedAssets();
const StoreTable &cachedSerials();
const StoreTable &cachedTrackerSerials();
const StoreTable &cachedAssetGuides();
const StoreTable &cachedAssetQualifications();
const StoreTable &cachedGuides();
const StoreTable &cachedQuestions();
const StoreTable &cachedDocuments();
const StoreTable &cachedQualifications();
const StoreTable &cachedSubQualifications();
const StoreTable &cachedHeldQualifications();
const StoreTable &cachedInductions();
const StoreTable &cachedInductionRequirements();
const StoreTable &cachedObservers();
const StoreTable &syncMeta();

const QList<const StoreTable *> &tables();
// The fourteen tables a snapshot replaces, in the order they are emptied.
const QList<const StoreTable *> &snapshotTables();

} // namespace cache_schema
