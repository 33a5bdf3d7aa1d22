#pragma once

#include "editor/database/ActStore.h"

#include <QByteArray>

// The rows a sync sends by COPY: acts in COPY's text format, entries in its binary format.
namespace dorvant {

// One act's line, its columns as ActInsertColumns() after its id.
void AppendActCopyLine(QByteArray& lines, qint64 actId, qint64 unitId, const ActRecord& act,
                       qint64 entries, qint64 open, qint64 late);

// The start and the end of binary COPY data.
QByteArray EntryCopyHeader();
void AppendEntryCopyEnd(QByteArray& data);
// One entry's row, its columns as kEntryInsertColumns and search_text.
void AppendEntryCopyRow(QByteArray& data, qint64 actId, qint64 unitId, qint32 position,
                        const DefectEntry& entry);

} // namespace dorvant
