#include "platform/report.h"

#include <malloc.h>

#include <iostream>
#include <utility>

#include "platform/report_template.h"

namespace vc {

ReportData Report::Produce(const std::string& reportFile, const std::string& dataFile,
                           const std::array<std::string, 8>& formulas) {
    ReportTemplate t = readReportTemplate(reportFile, formulas);
    ReportData d;
    d.title = std::move(t.title);
    d.columns = std::move(t.columns);
    ReportQuery(dataFile, t.query, d.columns).read(d.rows);
    return d;
}

namespace {

// The C library keeps memory freed in the middle of its heap for the program's next allocations:
// the megabytes of a long report's rows go back to the system once the report is done.
struct GiveBackMemory {
    GiveBackMemory() = default;
    GiveBackMemory(const GiveBackMemory&) = delete;
    GiveBackMemory& operator=(const GiveBackMemory&) = delete;
    ~GiveBackMemory() { ::malloc_trim(0); }
};

}  // namespace

void Report::setAction(int action) {
    if (action != 1) return;
    const GiveBackMemory afterwards;  // goes after the rows
    ReportTemplate t = readReportTemplate(ReportFileName, Formulas);
    ReportData d;
    d.windowTitle = WindowTitle;
    d.title = std::move(t.title);
    d.columns = std::move(t.columns);
    d.destination = Destination;
    d.printFile = PrintFileName;
    ReportQuery rest(DataFiles[0], t.query, d.columns);
    ReportRenderer* r = form().host().reports();
    if (!r) throw ReportError(ReportError::NoRenderer, "Nessuna stampante disponibile");
    r->renderReading(d, rest);
}

void TextReportRenderer::render(const ReportData& d) {
    std::cerr << d.title << "\n";
    for (const auto& c : d.columns) std::cerr << c.heading << "\t";
    std::cerr << "\n";
    for (std::size_t r = 0; r < d.rows.size(); ++r) {
        for (std::size_t k = 0; k < d.rows.cells(r); ++k) std::cerr << d.rows.cell(r, k) << "\t";
        std::cerr << "\n";
    }
}

}  // namespace vc
