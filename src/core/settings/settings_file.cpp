/*
 * Reads the section "Impostazioni" key by key and writes single keys back. Each key's raw
 * 10-character buffer is turned into a Valore by its row's Regola in Applica and stored with
 * Assegna; LeggiImpostazioni does this for the whole table, then derives the band flags.
 * ImpostazioniIlleggibili is the check made before a read, telling whether the file's section can
 * be used at all.
 */
#include "core/settings/settings_file.h"

#include <stdexcept>

#include "common/val.h"
#include "core/settings/chiavi_impostazioni.h"
#include "platform/cp1252.h"
#include "platform/profile.h"

namespace vc {

std::string LeggiBuffer(const std::string& file, const std::string& key) {
    // Pre-filled with blanks, so what follows the value's terminator stays blank; this is why a
    // missing time key yields a NUL and four blanks.
    std::string buffer(10, ' ');
    profile::getString(SezioneImpostazioni, key, "", buffer, file);
    return buffer;
}

// Case-sensitive: "si" or "SI" reads as off.
bool RegolaSi(const std::string& b) { return b.compare(0, 2, "Si") == 0; }

bool RegolaNo(const std::string& b) {
    // "no" or "nO" still read as on.
    return !(b.compare(0, 2, "No") == 0 || b.compare(0, 2, "NO") == 0);
}

double RegolaNumero(const std::string& b) { return Val(b); }

// The "&h" prefix makes Val parse hexadecimal, and only three characters are taken, so the saved
// "1A3H" drops its H and gives 0x1A3, 419.
std::int16_t RegolaIndirizzo(const std::string& b) { return CInt(Val("&h" + b.substr(0, 3))); }

std::int16_t RegolaPorta(const std::string& b) { return CInt(Val(b.substr(0, 1))); }

std::string RegolaOrario(const std::string& b) { return cp1252::toUtf8(b.substr(0, 5)); }

std::string PulisciStringa(const std::string& text, const std::function<void()>& yield) {
    std::string out;
    for (char c : text) {
        if (yield) yield();
        // The yield runs before this test, so "AB" followed by a NUL makes it run three times.
        if (c == '\0') break;
        out += c;
    }
    return out;
}

namespace {

// The value of a key's buffer by its rule.
Valore Applica(Regola regola, const std::string& b, const std::function<void()>& yield) {
    switch (regola) {
        case Regola::Si: return RegolaSi(b);
        case Regola::No: return RegolaNo(b);
        case Regola::Numero: return RegolaNumero(b);
        case Regola::Indirizzo: return static_cast<double>(RegolaIndirizzo(b));
        case Regola::Porta: return static_cast<double>(RegolaPorta(b));
        case Regola::Orario: return RegolaOrario(b);
        case Regola::Nome: return cp1252::toUtf8(PulisciStringa(b, yield));
    }
    // Reached only for a value outside the enumerators.
    throw std::logic_error("a key without a rule");
}

}  // namespace

void LeggiImpostazioni(const std::string& file, Impostazioni& imp, bool conUtenti,
                       const std::function<void()>& yield) {
    for (const Chiave& k : ChiaviImpostazioni) {
        // Skipping "Utenti" leaves the caller's count in 'imp' as it was.
        if (!conUtenti && k.campo == Campo(&Impostazioni::UtentiPresenti)) continue;
        Assegna(imp, k.campo, Applica(k.regola, LeggiBuffer(file, k.nome), yield));
    }
    // Done after the loop, since each band flag needs both of its times read.
    CalcolaFasceAttive(imp);
}

void CalcolaFasceAttive(Impostazioni& imp) {
    // Only the exact text "##:##" turns a band off; the missing-key buffer, a NUL and blanks,
    // leaves it active.
    auto attiva = [](const std::string& da, const std::string& a) { return da != "##:##" && a != "##:##"; };
    imp.FasciaAttiva1 = attiva(imp.OrarioInizio1, imp.OrarioFine1);
    imp.FasciaAttiva2 = attiva(imp.OrarioInizio2, imp.OrarioFine2);
    imp.FasciaAttiva3 = attiva(imp.OrarioInizio3, imp.OrarioFine3);
}

std::optional<std::string> ImpostazioniIlleggibili(const std::string& file, bool ancheMancante) {
    std::string motivo;
    switch (profile::sectionState(SezioneImpostazioni, file, &motivo)) {
        case profile::SectionState::Found:
            return std::nullopt;
        case profile::SectionState::Unusable:
            return motivo;
        case profile::SectionState::Absent:
            return "non contiene la sezione [" + std::string(SezioneImpostazioni) + "]";
        case profile::SectionState::MissingFile:
            // Without 'ancheMancante' a missing or blank file gives nothing, so the caller goes on
            // reading and every key falls back to its default.
            if (ancheMancante) return "non esiste";
            break;
        case profile::SectionState::Blank:
            if (ancheMancante) return "è vuoto";
            break;
    }
    return std::nullopt;
}

bool ScriviImpostazione(const std::string& file, const std::string& key, const std::string& value,
                        std::string* motivo) {
    return profile::writeString(SezioneImpostazioni, key, cp1252::fromUtf8(value), file, std::nullopt, motivo);
}

}  // namespace vc
