#pragma once
// Internal to the reports: a report template read (its format is in report.h).

#include <array>
#include <string>
#include <vector>

#include "platform/report_query.h"

namespace vc {

struct ReportTemplate {
    std::string title;  // the "Titolo" formula's when one is given, else the template's
    std::string query;
    std::vector<ReportColumn> columns;
};

// Throws ReportError(TemplateMissing) when there is no file, ReportError(TemplateInvalid) when it
// cannot be read or names no query or no column.
ReportTemplate readReportTemplate(const std::string& file, const std::array<std::string, 8>& formulas);

}  // namespace vc
