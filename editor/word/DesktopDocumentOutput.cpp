/*
 * Hands a document to the desktop: a file on disk goes to its default application, a document in
 * memory is drawn straight onto the default printer. Printing needs no saved file, since
 * DocumentRenderer makes the pages. Failures found here come back as false with a message in
 * error.
 */
#include "editor/word/DesktopDocumentOutput.h"

#include "common/platform/DesktopOpener.h"

#include "editor/word/DocumentRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>

namespace dorvant {

bool PrintToDefaultPrinter(const DocumentModel& document, const QString& docName, QString& error)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        error = QStringLiteral("Принтер по умолчанию не найден.");
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(docName);
    // The renderer measures the document's own margins from the device's origin, so the page must
    // start at the paper's edge with zero margins; printer margins would shift everything further
    // in.
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QString reason;
    if (!DocumentRenderer(document).render(printer, reason)) {
        error = QStringLiteral("Печать на принтере «%1» не удалась: %2")
                    .arg(info.printerName(), reason);
        return false;
    }
    // Rendering can finish although the printer itself has failed or was aborted, so its state is
    // asked as well.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        error = QStringLiteral("Печать на принтере «%1» не удалась.").arg(info.printerName());
        return false;
    }
    return true;
}

bool DesktopDocumentOutput::open(const QString& path, QString& error)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        error = QStringLiteral("Нет рабочего стола, на котором можно показать документ.");
        return false;
    }
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("Файл «%1» не найден.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return DesktopOpener().open(QUrl::fromLocalFile(path), error);
}

bool DesktopDocumentOutput::print(const DocumentModel& document, QString& error)
{
    // The saved file's name without its folder names the print job; an unsaved document gets a
    // fixed name.
    const QString name = document.savedPath.isEmpty() ? QStringLiteral("Тивранда")
                                                      : QFileInfo(document.savedPath).fileName();
    return PrintToDefaultPrinter(document, name, error);
}

DesktopDocumentOutput& DesktopDocumentOutput::instance()
{
    // Created on the first call and shared by later callers.
    static DesktopDocumentOutput output;
    return output;
}

} // namespace dorvant
