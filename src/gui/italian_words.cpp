/*
 * A fixed table of Italian texts, each keyed by a Qt class context and its English source text,
 * and a translator that searches it front to back for an entry matching both; any other key, or a
 * null one, yields a null QString.
 */
#include "gui/italian_words.h"

#include <cstring>

namespace vc::gui {

namespace {

// Both keys must match byte for byte what Qt passes, punctuation and the %1 placeholder included,
// or the entry is never found.
struct Word {
    const char* context;
    const char* english;
    const char* italian;
};

// The first entry matching both strings wins, so a repeated pair leaves the later row unused; a
// new word needs the exact context name of the Qt class whose dialog shows it.
constexpr Word Words[] = {
    {"QPrintSettingsOutput", "Pages", "Pagine"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
     "E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Pagine o intervalli separati da virgole; un intervallo è dato da due numeri separati da un trattino. "
     "Ad esempio 3,5-7,9 stampa le pagine 3, 5, 6, 7 e 9."},
    {"QPrintSettingsOutput", "Double Sided Printing", "Stampa fronte-retro"},
    {"QPrintSettingsOutput", "Off", "No"},
    {"QPrintSettingsOutput", "Long side binding", "Rilegatura sul lato lungo"},
    {"QPrintSettingsOutput", "Short side binding", "Rilegatura sul lato corto"},
    {"QPrintPropertiesWidget", "Advanced", "Avanzate"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     "Alcune opzioni sono in conflitto: correggerle."},
    {"QPrintPropertiesDialog", "Page Setup Conflicts", "Conflitti nelle opzioni della pagina"},
    {"QPrintPropertiesDialog", "There are conflicts in page setup options. Do you want to fix them?",
     "Alcune opzioni della pagina sono in conflitto. Vuoi correggerle?"},
    {"QPrintPropertiesDialog", "Advanced Option Conflicts", "Conflitti nelle opzioni avanzate"},
    {"QPrintPropertiesDialog", "There are conflicts in some advanced options. Do you want to fix them?",
     "Alcune opzioni avanzate sono in conflitto. Vuoi correggerle?"},
    {"QPrintDialog", "Invalid Pages Definition", "Pagine non valide"},
    {"QPrintDialog",
     "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges and "
     "make sure ranges do not intersect with each other.",
     "%1 non è scritto correttamente: separare pagine e intervalli con ',', indicare un intervallo con '-' e non "
     "sovrapporre gli intervalli."},
    {"QPrintDialog", "Duplex Settings Conflicts", "Conflitti nella stampa fronte-retro"},
    {"QPrintDialog", "There are conflicts in duplex settings. Do you want to fix them?",
     "Le opzioni della stampa fronte-retro sono in conflitto. Vuoi correggerle?"},
    {"QCupsJobWidget", "Banner page at start", "Pagina di separazione all'inizio"},
    {"QCupsJobWidget", "Banner page at end", "Pagina di separazione alla fine"},
    {"QAbstractFileIconProvider", "Folder", "Cartella"},
    {"QAbstractFileIconProvider", "Drive", "Unità"},
};

}  // namespace

// The disambiguation and plural count are ignored: one context and English text always give one
// Italian text.
QString ItalianWords::translate(const char* context, const char* sourceText, const char*, int) const {
    // strcmp on a null pointer is undefined, so a null key returns before the search.
    if (!context || !sourceText) return {};
    for (const Word& w : Words)
        if (std::strcmp(w.context, context) == 0 && std::strcmp(w.english, sourceText) == 0)
            return QString::fromUtf8(w.italian);
    // Null rather than empty, so Qt treats the word as untranslated here and can take it from
    // another installed translator.
    return {};
}

}  // namespace vc::gui
