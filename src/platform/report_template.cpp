/*
 * Reads a report template through the profile functions. It first tells a missing file from an
 * unreadable one, then reads Titolo, Query and Colonne from the Report section, each cut at 4095
 * characters and converted from cp1252 to UTF-8. A Titolo formula may then replace the title.
 */
#include "platform/report_template.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/cp1252.h"
#include "platform/profile.h"
#include "platform/report_error.h"
#include "platform/safe_file.h"

namespace vc {

namespace {

// Splits at ';' and then at '|': "Nome||20" gives field Nome, heading Nome and width 20. A width
// of 0 or of no number becomes 1, and a missing one stays 10. Empty entries are skipped.
std::vector<ReportColumn> Colonne(const std::string& spec) {
    std::vector<ReportColumn> out;
    std::stringstream in(spec);
    std::string voce;
    while (std::getline(in, voce, ';')) {
        if (voce.empty()) continue;
        std::stringstream parti(voce);
        ReportColumn c;
        std::string larghezza;
        std::getline(parti, c.field, '|');
        std::getline(parti, c.heading, '|');
        std::getline(parti, larghezza, '|');
        if (c.heading.empty()) c.heading = c.field;
        if (!larghezza.empty()) c.width = std::max(1, std::atoi(larghezza.c_str()));
        out.push_back(c);
    }
    return out;
}

// The value of a "Titolo = \"...\"" formula, or nothing.
bool Titolo(const std::string& formula, std::string& titolo) {
    const auto uguale = formula.find('=');
    if (uguale == std::string::npos) return false;
    std::string nome = formula.substr(0, uguale);
    nome.erase(nome.find_last_not_of(' ') + 1);
    nome.erase(0, nome.find_first_not_of(' '));
    if (nome != "Titolo") return false;
    const auto a = formula.find('"', uguale), b = formula.rfind('"');
    // The title lies between the first quote after '=' and the last quote. Without two quotes it
    // is everything after '=', spaces included.
    titolo = a != std::string::npos && b > a ? formula.substr(a + 1, b - a - 1) : formula.substr(uguale + 1);
    return true;
}

}  // namespace

ReportTemplate readReportTemplate(const std::string& file, const std::array<std::string, 8>& formulas) {
    if (!std::filesystem::exists(file)) throw ReportError(ReportError::TemplateMissing, "File " + file + " non trovato");
    // A template that cannot be read would pass for an empty one: the cause is told instead.
    if (const std::optional<std::string> why = profile::problem(file))
        throw ReportError(ReportError::TemplateInvalid, safe_file::unreadable(file, *why));
    auto chiave = [&](const char* k) { return cp1252::toUtf8(profile::read("Report", k, "", 4096, file)); };
    ReportTemplate t;
    t.title = chiave("Titolo");
    t.query = chiave("Query");
    t.columns = Colonne(chiave("Colonne"));
    if (t.query.empty() || t.columns.empty())
        throw ReportError(ReportError::TemplateInvalid, "Modello " + file + " non valido");
    // Every formula is tried in turn, so when several are Titolo, the last one sets the title.
    for (const auto& f : formulas) Titolo(f, t.title);
    return t;
}

}  // namespace vc
