// The report templates of the site folder: any content, with any title formula, is read without
// fault into a report of at least one column, every width at least 1, its title and headings UTF-8,
// and a cell for every column of every row; or it is refused with the template's or the data's
// error, never another. A template's query runs on a small copy of the site's tables, made afresh
// for each input, since a query may write.
//
// Input: a chunk of the "Titolo" formula (UTF-8, as the windows make it), then the template's content.

#include "fuzz/fuzz.h"
#include "platform/cp1252.h"
#include "platform/report.h"

namespace vc::fuzz {

std::vector<std::string> Seeds() {
    // The shipped templates and the report tests' broken ones, with and without a title formula.
    const std::string cartella = VARCANTO_SITE_TEMPLATE;
    std::vector<std::string> seeds;
    for (const std::string& modello :
         {readFile(cartella + "/Utenti.rpt"), readFile(cartella + "/presenze.rpt"),
          readFile(cartella + "/giornata1new.rpt"),
          std::string("[Report]\nTitolo=Elenco utenti\nQuery=SELECT * FROM Carte ORDER BY Cognome\n"
                      "Colonne=NumeroCarta|Carta|6;Cognome||0;Nome|Nome|x;;Manca|Manca|\n"),
          std::string("[Report]\n"), std::string("[Report]\nQuery=SELECT 1\nColonne=x\n"),
          std::string("[Report\r\rQuery='SELECT NumeroCarta FROM Carte'\rColonne=NumeroCarta|N\xE9|4\r"),
          std::string("\xFF\xFE[\0R\0e\0p\0o\0r\0t\0]\0\r\0\n\0", 20), std::string()})
        for (const char* formula : {"", "Titolo = \"Storico dal 01/12/2026\"", "Titolo = senza virgolette", "Altro = 1"})
            seeds.push_back(Seed().chunk(formula).rest(modello));
    return seeds;
}

namespace {

// The site's tables with a few rows, as bytes to copy for each input.
const std::string& DatiDelSito() {
    static const std::string dati = [] {
        const test::TempDir cartella;
        const std::string file = cartella.file("dati.mdb");
        {
            auto db = Database::create(file, false);
            db->executeVerbatim(readFile(std::string(VARCANTO_SITE_TEMPLATE) + "/varcanto.sql"));
            db->execute("INSERT INTO Carte (Cognome, Nome, NumeroCarta, AbilitaCarta) VALUES ('Rossi', 'Mario', '0012', 1)");
            db->execute("INSERT INTO Carte (Cognome, Nome, NumeroCarta) VALUES ('M\xC3\xBCller', 'Jos\xC3\xA9', '0013')");
            db->execute("INSERT INTO transiti (NumeroBadge, Cognome, Data, Ora, verso) "
                        "VALUES ('0012', 'Rossi', '10/12/2026', '08:05', 'In')");
        }
        return readFile(file);
    }();
    return dati;
}

bool Utf8(const ReportData& d) {
    bool ok = cp1252::isUtf8(d.title);
    for (const ReportColumn& c : d.columns) ok = ok && cp1252::isUtf8(c.heading) && cp1252::isUtf8(c.field);
    return ok;
}

}  // namespace

}  // namespace vc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vc;
    const test::TempDir& cartella = fuzz::emptyFolder();
    const std::string& dati = fuzz::DatiDelSito();
    const std::string modello = cartella.file("modello.rpt"), file = cartella.file("dati.mdb");
    fuzz::writeFile(file, dati);
    fuzz::Input in(data, size);
    const std::array<std::string, 8> formule{in.chunk()};
    // The windows build their formulas from the program's own text.
    if (!cp1252::isUtf8(formule[0])) return 0;
    fuzz::writeFile(modello, in.rest());

    try {
        const ReportData d = Report::Produce(modello, file, formule);
        fuzz::check(!d.columns.empty(), "a report has a column");
        for (const ReportColumn& c : d.columns) fuzz::check(c.width >= 1, "every column is at least 1 wide");
        fuzz::check(fuzz::Utf8(d), "the title and the headings are UTF-8");
        for (std::size_t r = 0; r < d.rows.size(); ++r)
            fuzz::check(d.rows.cells(r) == d.columns.size(), "every row has a cell for every column");
    } catch (const ReportError& e) {
        fuzz::check(e.number == ReportError::TemplateInvalid || e.number == ReportError::DataFailed,
                    "a template is refused as invalid, or its query as failed");
        fuzz::check(*e.what() != '\0', "a refusal says why");
    }
    return 0;
}
