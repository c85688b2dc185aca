/*
 * Opens a report's query and feeds its rows into a ReportRows, a slice per call. The constructor
 * opens the data file and the cursor inside an Open and matches each column by name to a field of
 * the cursor's row, once. read() then walks the cursor, adding one cell per column and ending each
 * row, and drops the Open when the cursor runs out. A database failure on opening becomes
 * ReportError(DataFailed); one while reading is kept in failure_ and thrown again by every later
 * read.
 */
#include "platform/report_query.h"

#include <strings.h>

#include <exception>
#include <string_view>

#include "platform/database.h"

namespace vc {

struct ReportQuery::Open {
    // The cursor goes before the connection it reads.
    std::shared_ptr<Database> db;
    Database::Cursor rows;
    std::vector<int> posto;  // each column's field in the query's rows, -1 for none
    std::string altro;       // a cell's text when the field is no text

    Open(const std::string& dataFile, const std::string& sql, const std::vector<ReportColumn>& columns)
        : db(Database::open(dataFile, false)), rows(db->cursor(sql)) {
        const Database::Row& riga = rows.row();
        for (const auto& c : columns) {
            int trovato = -1;
            // Later fields overwrite trovato, so of two same-named fields the last one is used.
            for (std::size_t i = 0; i < riga.size(); ++i)
                if (strcasecmp(riga.name(i), c.field.c_str()) == 0) trovato = static_cast<int>(i);
            posto.push_back(trovato);
        }
    }
};

ReportQuery::ReportQuery(const std::string& dataFile, const std::string& sql, const std::vector<ReportColumn>& columns) {
    try {
        open_ = std::make_unique<Open>(dataFile, sql, columns);
    } catch (const DbError& e) {
        throw ReportError(ReportError::DataFailed, e.what());
    }
}

ReportQuery::~ReportQuery() = default;

bool ReportQuery::read(ReportRows& rows, std::size_t n) {
    if (failure_) throw *failure_;
    if (!open_) return true;
    try {
        for (std::size_t letti = 0; letti < n; ++letti) {
            if (!open_->rows.next()) {
                open_.reset();
                return true;
            }
            const Database::Row& riga = open_->rows.row();
            for (int i : open_->posto)
                rows.addCell(i < 0 ? std::string_view() : riga.text(static_cast<std::size_t>(i), open_->altro));
            rows.endRow();
        }
    } catch (const std::exception& e) {  // the database's failures, and the temporary file's
        failure_ = ReportError(ReportError::DataFailed, e.what());
        open_.reset();
        throw *failure_;
    }
    return false;
}

}  // namespace vc
