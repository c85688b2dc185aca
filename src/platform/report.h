#pragma once
// The report control. A report template is a small text file in profile format:
//
//   [Report]
//   Titolo=Elenco utenti                 the title when no "Titolo" formula is given
//   Query=SELECT Cognome, Nome FROM Carte ORDER BY Cognome
//   Colonne=Cognome|Cognome|24;Nome|Nome|20      field|heading|width in characters, ';' between
//
// Setting Action to 1 runs the template's query on data file 0 and hands the rows, the title
// and the window title to the front end's renderer, which previews, prints or writes a PDF.
// This header is the reports' public one: it includes the error, the rows and the query.

#include <array>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/report_error.h"
#include "platform/report_query.h"
#include "platform/report_rows.h"

namespace vc {

// What the renderer gets.
struct ReportData {
    std::string windowTitle;
    std::string title;
    std::vector<ReportColumn> columns;
    ReportRows rows;
    int destination = 0;  // 0 a preview window, 1 the printer, 2 a file
    std::string printFile;  // with destination 2
};

class ReportRenderer {
public:
    virtual ~ReportRenderer() = default;
    // Shows or prints the report; throws ReportError(OutputFailed, ...) when the printer fails.
    virtual void render(const ReportData& data) = 0;
    // The same for a report whose rows 'rest' is still reading into data.rows: a renderer that
    // can show the first ones while it reads the others overrides this; any other reads them all
    // first. Throws ReportError(DataFailed) when the rows cannot be read.
    virtual void renderReading(ReportData& data, ReportQuery& rest) {
        rest.read(data.rows);
        render(data);
    }
};

class Report : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "Report"; }

    std::string ReportFileName;
    std::array<std::string, 8> DataFiles;
    // Formulas as "Name = value"; "Titolo" sets the title (its value in double quotes).
    std::array<std::string, 8> Formulas;
    std::string WindowTitle;
    int Destination = 0;
    std::string PrintFileName;

    // 1 runs the report. Throws ReportError.
    void setAction(int action);

    // Reads a template and runs its query (exposed for tests and for the front end's preview).
    static ReportData Produce(const std::string& reportFile, const std::string& dataFile,
                              const std::array<std::string, 8>& formulas);
};

// Renders a report with no screen: writes it as text to standard error.
class TextReportRenderer final : public ReportRenderer {
public:
    void render(const ReportData& data) override;
};

}  // namespace vc
