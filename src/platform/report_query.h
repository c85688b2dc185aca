#pragma once
// A report's query, read a slice at a time into its rows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/report_error.h"
#include "platform/report_rows.h"

namespace vc {

// A column of a report: the query's field it shows, its heading, its width in characters.
struct ReportColumn {
    std::string field, heading;
    int width = 10;
};

// A report's query, open on its data file and read a slice at a time: the front end shows the
// first pages while it reads the rest. Each row gets a cell per column: the query's field of the
// column's name (letter case aside; the last of that name), empty when the query has none.
// Until the last row is read the query holds its own connection and its read of the data (in a
// WAL database, the data of the moment it began); destroying it stops the reading.
class ReportQuery {
public:
    // Throws ReportError(DataFailed) when the file or the query cannot be opened.
    ReportQuery(const std::string& dataFile, const std::string& sql, const std::vector<ReportColumn>& columns);
    ~ReportQuery();
    ReportQuery(const ReportQuery&) = delete;
    ReportQuery& operator=(const ReportQuery&) = delete;

    // Adds up to 'n' more rows to 'rows'; true once the last row is in. A failure throws
    // ReportError(DataFailed), and throws again at every later call: rows are never missed quietly.
    bool read(ReportRows& rows, std::size_t n = SIZE_MAX);
    bool done() const { return !open_ && !failure_; }

private:
    struct Open;
    std::unique_ptr<Open> open_;  // until the last row is read
    std::optional<ReportError> failure_;
};

}  // namespace vc
