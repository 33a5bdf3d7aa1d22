#pragma once

#include "editor/analysis/DefectRegister.h"
#include "editor/analysis/ResponsibleSummary.h"

#include <QString>

#include <memory>
#include <vector>

namespace dorvant {

// The register as a spreadsheet: the sheet "Реестр" with a row per entry (dates as date
// cells, a bold frozen header, an autofilter, fitting widths) and the sheet "Итоги" with the
// summary per person. Rows go out as they are added; the file at `path` is replaced whole by
// finish(), or not at all.
class RegisterWorkbook
{
public:
    RegisterWorkbook();
    ~RegisterWorkbook();

    bool begin(const QString& path, QString& error);
    void add(const std::vector<RegisterRow>& rows);
    int rowCount() const;
    bool finish(const std::vector<SummaryRow>& summary, QString& error);

private:
    struct Book;
    std::unique_ptr<Book> m_book;
};

struct RegisterExport
{
    int rows = 0;
    std::vector<DamagedAct> damaged;
    QStringList photoProblems; // photos that could not be counted, one line each
    bool written = false;
    QString error; // why it was not written, when there were rows
};

// Every act under `folder` read and written into the book at `path` one act at a time, the
// summary counted as they pass. Without `evenEmpty` nothing is written when no act holds an
// entry.
RegisterExport ExportRegister(const QString& folder, const PhraseTable& phrases, DayNumber today,
                              const QString& path, bool evenEmpty = false);

// The whole register at once; false with the reason in `error`.
bool WriteRegisterWorkbook(const DefectRegister& reg, const std::vector<SummaryRow>& summary,
                           const QString& path, QString& error);

} // namespace dorvant
