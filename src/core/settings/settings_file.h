#pragma once
// The settings file "Accessi.ini", section "Impostazioni": how a key is read into the shared
// settings, and how one is written. The keys and the rule of each are in chiavi_impostazioni.h.
// Every key is read with an empty default into a 10-character buffer, so a value holds at most 9
// characters; the reading rules work on that buffer (value, NUL, blanks), never on a trimmed value.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/settings/impostazioni.h"

namespace vc {

inline constexpr const char* SezioneImpostazioni = "Impostazioni";

// The 10-character buffer of one key, as cp1252 bytes.
std::string LeggiBuffer(const std::string& file, const std::string& key);

// The reading rules.
bool RegolaSi(const std::string& buffer);             // on only when it begins with "Si"
bool RegolaNo(const std::string& buffer);             // off only when it begins with "No" or "NO"
double RegolaNumero(const std::string& buffer);       // numeric value of the buffer
std::int16_t RegolaIndirizzo(const std::string& buffer);  // first three characters as hexadecimal
std::int16_t RegolaPorta(const std::string& buffer);  // first character as a number
std::string RegolaOrario(const std::string& buffer);  // first five characters, as UTF-8 text

// The characters before the first NUL; 'yield' runs once for every character examined.
std::string PulisciStringa(const std::string& text, const std::function<void()>& yield = {});

// Reads every key of ChiaviImpostazioni into 'imp', in its order ("Utenti" only when asked), then
// derives the band flags.
// 'yield' is handed to PulisciStringa for the name key (a doEvents there yields: platform/events.h).
void LeggiImpostazioni(const std::string& file, Impostazioni& imp, bool conUtenti,
                       const std::function<void()>& yield = {});
void CalcolaFasceAttive(Impostazioni& imp);

// Why the settings cannot be taken from the file, in the operator's words: it cannot be read, or
// it holds text but no section "Impostazioni"; with 'ancheMancante', also when it is missing or
// holds nothing. Nothing when they can (then LeggiImpostazioni reads what the file holds).
std::optional<std::string> ImpostazioniIlleggibili(const std::string& file, bool ancheMancante);

// Writes one key of the section; the value is UTF-8 and stored in cp1252 (or in the file's own
// form). False when it cannot, with the cause in 'motivo' when asked.
bool ScriviImpostazione(const std::string& file, const std::string& key, const std::string& value,
                        std::string* motivo = nullptr);

}  // namespace vc
