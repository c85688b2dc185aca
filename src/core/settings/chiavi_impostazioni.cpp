/*
 * Holds the table of setting keys and two helpers built on it: ChiaveDi finds the row of a setting
 * by its member pointer, and Assegna stores a Valore into the member a row names. Reading and
 * saving both walk the table, the read in row order and the save in the order of each row's
 * salvataggio, so adding a setting means adding a row here with a Campo, a Regola and a Casella
 * that agree in kind.
 */
#include "core/settings/chiavi_impostazioni.h"

#include <stdexcept>
#include <type_traits>

#include "common/val.h"
#include "core/settings/frm_prog_setup.h"

namespace vc {

using I = Impostazioni;
using F = FrmProgSetup;

// The nonzero salvataggio values run 1 to 25 with no gap or repeat, one for each of the 25 rows
// the window writes; a new saved row needs the next free number or must shift the others.
const std::array<Chiave, 27> ChiaviImpostazioni = {{
    {"Indirizzo485", &I::IndirizzoScheda485, Regola::Indirizzo, &F::text1, 1},
    {"CancellaStorico", &I::FlagCancellaStorico, Regola::Si, &F::Check2, 2},
    {"Seriale", &I::PortaSeriale, Regola::Porta, &F::Label2, 0},
    {"SchedaK-880", &I::SchedaK880, Regola::Si, &F::Check1, 3},
    {"Polling", &I::TempoPolling, Regola::Numero, &F::Text2, 4},
    {"MassimoNumeroIngressi", &I::MassimoIngressi, Regola::Numero, &F::Text3, 5},
    {"FlagMassimoNumeroIngressi", &I::FlagMassimoIngressi, Regola::Si, &F::Check3, 6},
    {"Ritardo", &I::RitardoRisposta, Regola::Numero, &F::Text4, 7},
    {"QuattroCifre", &I::FlagQuattroCifre, Regola::Si, Opzioni{&F::Option1, &F::Option2}, 8},
    {"FasceOrarie", &I::UsaFasceOrarie, Regola::Si, &F::Check4, 9},
    {"Imparziale", &I::FlagImparziale, Regola::No, &F::Check6, 11},
    {"NumeroImparziale", &I::NumeroImparziale, Regola::Numero, &F::Text7, 12},
    {"StoricoEsterno", &I::FlagStoricoEsterno, Regola::No, &F::Check7, 13},
    {"FileTessaro", &I::FileTessaro, Regola::Nome, &F::Text8, 14},
    {"ScattareAdOrario", &I::FlagScattareAdOrario, Regola::No, &F::Check8, 15},
    {"OraImparziale", &I::OrarioImparziale, Regola::Orario, &F::Text9, 16},
    {"TastieraOutput1", &I::FlagTastieraOutput1, Regola::No, &F::Check9, 17},
    {"TastieraOutput2", &I::FlagTastieraOutput2, Regola::No, &F::Check10, 18},
    {"AttivaOutput", &I::OutputImparziale, Regola::Numero, &F::Text10, 19},
    {"OrarioIniziale1", &I::OrarioInizio1, Regola::Orario, ElementoDi{&F::Text5, 0}, 20},
    {"OrarioIniziale2", &I::OrarioInizio2, Regola::Orario, ElementoDi{&F::Text5, 1}, 21},
    {"OrarioIniziale3", &I::OrarioInizio3, Regola::Orario, ElementoDi{&F::Text5, 2}, 22},
    {"OrarioFinale1", &I::OrarioFine1, Regola::Orario, ElementoDi{&F::Text6, 0}, 23},
    {"OrarioFinale2", &I::OrarioFine2, Regola::Orario, ElementoDi{&F::Text6, 1}, 24},
    {"OrarioFinale3", &I::OrarioFine3, Regola::Orario, ElementoDi{&F::Text6, 2}, 25},
    {"Utenti", &I::UtentiPresenti, Regola::Numero, std::monostate{}, 0},
    // Read last, saved right after "FasceOrarie".
    {"Beep", &I::FlagBeep, Regola::No, &F::Check5, 10},
}};

const Chiave& ChiaveDi(const Campo& campo) {
    // Comparing two Campo variants compares the alternative as well as the pointer, so a bool
    // member never matches an int16 or int32 one.
    for (const Chiave& k : ChiaviImpostazioni)
        if (k.campo == campo) return k;
    // Reached for any member without a row, such as FasciaAttiva1 to FasciaAttiva3.
    throw std::logic_error("a setting without a key");
}

void Assegna(Impostazioni& imp, const Campo& campo, const Valore& valore) {
    std::visit(
        [&](auto m) {
            using T = std::remove_cvref_t<decltype(imp.*m)>;
            // Integer members take the double through CInt or CLng; bool and string members need a
            // Valore of exactly that type, otherwise std::get throws std::bad_variant_access, e.g.
            // a flag row given a double.
            if constexpr (std::is_same_v<T, std::int16_t>)
                imp.*m = CInt(std::get<double>(valore));
            else if constexpr (std::is_same_v<T, std::int32_t>)
                imp.*m = CLng(std::get<double>(valore));
            else
                imp.*m = std::get<T>(valore);
        },
        campo);
}

}  // namespace vc
