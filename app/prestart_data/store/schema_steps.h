#pragma once

#include "app/prestart_data/store/store_table.h"

// What the two databases' openings share.
int userVersion(StoreConnection &connection);
void setUserVersion(StoreConnection &connection, int version);
bool hasColumn(StoreConnection &connection, const QString &table, const QString &column);
// Adds the column unless the table already has it.
void addColumnIfMissing(StoreConnection &connection, const StoreTable &table,
                        const QString &column);
