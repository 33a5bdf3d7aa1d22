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

// The whole register at once; false with the reason in `error`.
bool WriteRegisterWorkbook(const DefectRegister& reg, const std::vector<SummaryRow>& summary,
                           const QString& path, QString& error);

} // namespace dorvant
