/*
 * Reads and stamps the schema version that SQLite keeps in the database file, and adds columns to
 * tables that already exist.
 */
#include "app/prestart_data/store/schema_steps.h"

int userVersion(StoreConnection &connection)
{
    return connection.database().execAndGet("PRAGMA user_version").getInt();
}

void setUserVersion(StoreConnection &connection, int version)
{
    connection.execute("PRAGMA user_version = " + std::to_string(version) + ";");
}

bool hasColumn(StoreConnection &connection, const QString &table, const QString &column)
{
    StoreStatement statement = connection.prepared(
        QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(table)).toStdString());
    while (statement.executeStep()) {
        if (QString::fromStdString(statement.getColumn("name").getString()) == column)
            return true;
    }
    return false;
}

void addColumnIfMissing(StoreConnection &connection, const StoreTable &table, const QString &column)
{
    // SQLite refuses to add a column twice and has no IF NOT EXISTS for it, so this check lets an
    // upgrade step run again.
    if (hasColumn(connection, table.name, column))
        return;
    connection.execute(table.addColumnStatement(column).toStdString());
}
