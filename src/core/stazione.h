#pragma once
// What the station's core asks of the windows around it, and nothing more: what it shows the
// operator (the main window shows it) and what it reads live of the settings window. The program
// wires both to those windows (registerForms); a test of the station alone gives fakes, and then
// a decision loads no window.

#include <cstdint>
#include <string>

namespace vc {

class DataControl;

// The station's status as the operator sees it.
class StatoStazione {
public:
    virtual ~StatoStazione() = default;
    // The last decision, or what went wrong in the background.
    virtual void RigaDiStato(const std::string& testo) = 0;
    // The last card string received from a reader.
    virtual void StringaRicevuta(const std::string& testo) = 0;
    // How many people are inside.
    virtual void ContaPresenti(std::int32_t quanti) = 0;
    // The lasting notices, shown until they are given empty: decided passages not yet written,
    // and the count of people inside not yet written to the settings file.
    virtual void AvvisoSospesi(const std::string& testo) = 0;
    virtual void AvvisoUtenti(const std::string& testo) = 0;
    // Both lamps of the last decision in one colour.
    virtual void ColoraLampade(std::int32_t colore) = 0;
    // The polling timer's interval (whether it runs is unchanged).
    virtual void IntervalloTimerPolling(int ms) = 0;
    // The polling switch, pressed as the operator presses it.
    virtual void PremiPolling() = 0;
};

// The settings window's boxes as they stand, not the saved settings, and its data controls.
class ImpostazioniVive {
public:
    virtual ~ImpostazioniVive() = default;
    // The board box: the readers sit behind the board.
    virtual bool ModoScheda() = 0;
    // The maximum-inside box, and its field as typed.
    virtual bool MassimoIngressiAttivo() = 0;
    virtual std::string MassimoIngressiScritto() = 0;
    // The data controls the random check binds to "Carte" and "Fasce".
    virtual DataControl& DatiCarteImparziale() = 0;
    virtual DataControl& DatiFasceImparziale() = 0;
};

}  // namespace vc
