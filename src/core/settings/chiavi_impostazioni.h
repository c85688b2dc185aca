#pragma once
// The keys of the section "Impostazioni" of "Accessi.ini", one row each: the shared setting it
// fills, how its value is read, where the settings window shows it and writes it from, and its
// place in the window's save. Start-up and the window read the file by walking the rows
// (LeggiImpostazioni), the window fills its boxes and saves by walking them, and the count of
// people inside finds its key here: no key is spelled anywhere else.

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "core/settings/impostazioni.h"

namespace vc {

class CheckBox;
class FrmProgSetup;
class Label;
class OptionButton;
class TextBox;
template <class C, int N>
class ControlArray;

// How a key's 10-character buffer becomes its setting, and what a missing key gives.
enum class Regola {
    Si,         // on only when it begins with "Si"; missing: off
    No,         // off only when it begins with "No" or "NO"; missing: on
    Numero,     // its numeric value, rounded to the setting's integer type; missing: 0
    Indirizzo,  // its first three characters as a hexadecimal number; missing: 0
    Porta,      // its first character as a number; missing: 0
    Orario,     // its first five characters; missing: a NUL and four blanks, neither a time nor "##:##"
    Nome,       // the characters before the first NUL; missing: ""
};

// The shared setting a key fills.
using Campo = std::variant<bool Impostazioni::*, std::int16_t Impostazioni::*, std::int32_t Impostazioni::*,
                           std::string Impostazioni::*>;

// A flag shown by a pair of option buttons: 'si' selected when it is on, 'no' when it is off.
struct Opzioni {
    OptionButton FrmProgSetup::*no;
    OptionButton FrmProgSetup::*si;
};
// One text box of a control array of the window.
struct ElementoDi {
    ControlArray<TextBox, 3> FrmProgSetup::*fila;
    int indice;
};
// The settings window's box for a key: a check box for a flag, a pair of option buttons, a text
// box, a label that only shows the value, or none.
using Casella = std::variant<std::monostate, CheckBox FrmProgSetup::*, Opzioni, TextBox FrmProgSetup::*, ElementoDi,
                             Label FrmProgSetup::*>;

struct Chiave {
    const char* nome;
    Campo campo;
    Regola regola;
    Casella casella;
    int salvataggio;  // its place in the window's save, from 1; 0 when the window never writes it
};

// Every key, in the order start-up reads them. Two keys are not the window's to write: "Seriale",
// which it only shows, and "Utenti", the count of people inside, read at start-up only and
// written by ScriviUtenti at every change of the count. FasciaAttiva1-3 have no key:
// CalcolaFasceAttive derives them from the band times.
extern const std::array<Chiave, 27> ChiaviImpostazioni;

// The row of a setting that has a key.
const Chiave& ChiaveDi(const Campo& campo);

// A setting's value: a flag, a number (rounded to the setting's integer type when stored) or a
// text.
using Valore = std::variant<bool, double, std::string>;
void Assegna(Impostazioni& imp, const Campo& campo, const Valore& valore);

}  // namespace vc
