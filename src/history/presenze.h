#pragma once
// Attendance: each person's entries paired with the exits that follow them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vc {

class Database;

// How a name field was stored. The report database sorts a missing one first and binary data after
// every text; its text columns hold no numbers.
enum class Specie : std::uint8_t { Nulla, Testo, Binaria };

// A badge with the names a transit carried, as stored; the transits that carried the same share one.
struct Persona {
    std::string badge, cognome, nome;
    Specie specieBadge = Specie::Testo, specieCognome = Specie::Testo, specieNome = Specie::Testo;
};

// A transit's "verso" in any letter case: "In", "Out", "InOut", or anything else.
enum class Verso : std::uint8_t { Ingresso, Uscita, InOut, Altro };

// An accepted transit, in 16 bytes: the attendance of a long log holds every one of them at once.
class TransitoPresenza {
public:
    TransitoPresenza(std::uint32_t persona, Verso verso, double dataOra, std::uint32_t riga)
        : dataOra_(dataOra), personaVerso_(persona << 2 | static_cast<std::uint32_t>(verso)), riga_(riga) {}
    std::uint32_t persona() const { return personaVerso_ >> 2; }
    Verso verso() const { return static_cast<Verso>(personaVerso_ & 3); }
    double dataOra() const { return dataOra_; }
    // Its place among the transits read, in table order.
    std::uint32_t riga() const { return riga_; }

private:
    double dataOra_;
    std::uint32_t personaVerso_;
    std::uint32_t riga_;
};

// The accepted transits of the report database's TEMP that have a time, sorted by surname, first
// name, badge and time exactly as the database's ORDER BY over those columns does: by kind first;
// texts byte by byte with only A-Z folded to a-z, up to a NUL byte of the first, a text that begins
// another before it; binary data byte by byte. Transits equal in all four keep their table order,
// as the database's sort keeps its scan order. They are read in table order and sorted here: the
// database's own sort of a large TEMP took most of the computation.
class TransitiPresenza {
public:
    explicit TransitiPresenza(Database& report);

    const std::vector<TransitoPresenza>& transiti() const { return transiti_; }
    const Persona& persona(const TransitoPresenza& t) const { return persone_[t.persona()]; }

private:
    void Ordina();

    std::vector<Persona> persone_;
    std::vector<TransitoPresenza> transiti_;
};

// One attendance interval: an entry and its exit, or an entry or an exit alone, with the names
// of the transit that began the run of its badge.
struct Presenza {
    const Persona& persona;
    double dataOraIn = 0, dataOraOut = 0;
    bool mancaIngresso = true, mancaUscita = true;
};

// Pairs the transits, handing each interval to 'scrivi' as it is made; true when some two-way
// passages were met and left out. Within a badge every entry takes the first exit after it; an
// entry followed by another entry, or by no exit, stands alone; an exit with no entry pending
// stands alone; two-way passages take no part.
bool AccoppiaTransiti(const TransitiPresenza& transiti, const std::function<void(const Presenza&)>& scrivi);

}  // namespace vc
