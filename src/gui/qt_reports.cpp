/*
 * Sends a report to one of three places: a PDF file, the print dialog, or a modal preview. The
 * chosen place depends on the report's destination and on whether an unattended file is set.
 * Preview failures that happen inside Qt's event dispatch are rethrown here once the window has
 * closed.
 */
#include "gui/qt_reports.h"

#include <QDir>
#include <QStandardPaths>

#include <utility>

#include "gui/modal_wait.h"
#include "gui/qt_text.h"
#include "gui/report_preview.h"

namespace vc::gui {

namespace {

// An empty window title falls back to the report's title.
QString windowTitle(const ReportData& d) { return qs(d.windowTitle.empty() ? d.title : d.windowTitle); }

QString pdfFolder(const std::string& site) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder is used only when it exists; otherwise the site folder is used, or the
    // current directory when that is empty.
    if (!documents.isEmpty() && QDir(documents).exists()) return documents;
    return QDir(site.empty() ? QDir::currentPath() : qs(site)).absolutePath();
}

void preview(const Printable& report, const QString& title, const QString& folder, EventLoop& loop) {
    ReportPreview window(report, title, folder, loop);
    waitFor(window, loop);
    // The preview keeps its failure and closes, so the exception is rethrown only after the wait,
    // outside Qt's dispatch.
    if (window.failure()) throw *window.failure();
}

}  // namespace

QtReports::QtReports(EventLoop& loop, std::string unattendedFile, std::string siteFolder)
    : loop_(loop), unattendedFile_(std::move(unattendedFile)), siteFolder_(std::move(siteFolder)) {}

void QtReports::render(const ReportData& data) {
    // The order matters: destination 2 writes to its own file even when an unattended file is set.
    if (data.destination == 2) {
        writePdf(printable(data), data.printFile, loop_);
        return;
    }
    if (!unattendedFile_.empty()) {
        writePdf(printable(data), unattendedFile_, loop_);
        return;
    }
    if (data.destination == 1) {
        printWithDialog(printable(data), windowTitle(data), loop_);
        return;
    }
    preview(printable(data), windowTitle(data), pdfFolder(siteFolder_), loop_);
}

void QtReports::renderReading(ReportData& data, ReportQuery& rest) {
    // Only a windowed preview reads rows while it shows; every other case goes to the base
    // renderer.
    if (data.destination != 0 || !unattendedFile_.empty()) return ReportRenderer::renderReading(data, rest);
    preview(printable(data, rest), windowTitle(data), pdfFolder(siteFolder_), loop_);
}

}  // namespace vc::gui
