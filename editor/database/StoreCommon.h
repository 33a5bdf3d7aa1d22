#pragma once

#include "editor/database/ActStore.h"

namespace dorvant {

std::unique_ptr<ActStore> OpenSqliteStore(const QString& path, StoreMode mode, QString& error);
std::unique_ptr<ActStore> OpenPostgresStore(const QString& address, StoreMode mode, QString& error);

// The ten header columns in stored order, as both schemas name them.
extern const char* const kHeaderColumns[ActHeader::FieldCount];
// The columns of an entry as the queries read them (table alias `e`), in stored order.
extern const char* const kEntryColumns;

} // namespace dorvant
