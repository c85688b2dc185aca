/*
 * Searches the cards for one whose number or surname matches the text typed. Choosing a field in
 * Combo1 sets TipoRicerca (1 for the number, 2 for the surname) and only then enables the box and
 * "Ok". "Ok" refreshes the cards window's Data1, walks its records comparing Chiave of each with
 * the typed text, then moves that window to the match and shows it. Either button ends in
 * RitornaAlleCarte, which re-enables the cards window that disabled itself before showing this
 * one.
 */
#include "cards/frm_card_search.h"

#include "cards/frm_cards_abil.h"
#include "common/text.h"
#include "common/val.h"
#include "platform/layout.h"

namespace vc {

FrmCardSearch::FrmCardSearch(App& app) : Form(app, kName), app_(app) {
    setCaption("Varcanto - ricerca");
    geometry = {0, 0, 360, 230};
    layOut({
        {Frame1, "Seleziona il campo", {10, 10, 340, 60}},
        {Combo1, {12, 24, 316, 24}},
        {Frame2, {10, 80, 340, 60}},
        {text1, {12, 24, 316, 24}},
        {Command1, "Ok", {60, 160, 110, 36}},
        {Command2, "Annulla", {190, 160, 110, 36}},
    });
    Combo1.AddItem("Numero carta");
    Combo1.AddItem("Cognome");
    Command1.isDefault = true;
    wire(*this, {
        {Combo1.Click, &FrmCardSearch::Combo1_Click},
        {Command1.Click, &FrmCardSearch::Command1_Click},
        {Command2.Click, &FrmCardSearch::Command2_Click},
    });
    // Enter in the box searches, as "Ok" does.
    text1.KeyPress = [this](int& key) {
        if (key != key::Return) return;
        // Zeroing the key keeps the Return from reaching the box as input.
        key = 0;
        Command1.click();
    };
}

// Nothing can be searched before a field is chosen.
void FrmCardSearch::Form_Load() {
    text1.setEnabled(false);
    Command1.setEnabled(false);
}

void FrmCardSearch::Combo1_Click() {
    // Reset first, so a selection that matches neither caption leaves TipoRicerca at 0 and returns
    // before anything is enabled.
    TipoRicerca = 0;
    if (Combo1.Text() == "Numero carta") {
        Frame2.setCaption("Inserisci il numero carta");
        TipoRicerca = 1;
    }
    if (Combo1.Text() == "Cognome") {
        Frame2.setCaption("Inserisci il cognome");
        TipoRicerca = 2;
    }
    if (TipoRicerca == 0) return;
    text1.setEnabled(true);
    text1.SetFocus();
    Command1.setEnabled(true);
}

// The number as a plain number (a stored "0045" is 45), the surname as stored.
std::string FrmCardSearch::Chiave(const Recordset& carta) const {
    // The typed text is compared as it is, so typing "45" finds a stored "0045", while typing
    // "0045" finds nothing.
    if (TipoRicerca == 1) return Num(CLng(Val(carta.field("NumeroCarta").str())));
    return carta.field("Cognome").str();
}

void FrmCardSearch::Command1_Click() {
    FrmCardsAbil& carte = app_.form<FrmCardsAbil>();
    // Default is the card already shown, so a failed search brings the cards window back to where
    // it was.
    std::int16_t posizione = app_.PosizioneCarta;
    try {
        carte.Data1.Refresh();
        Recordset& rs = *carte.Data1.recordset();
        bool trovata = false;
        // p counts from 1 to match the 1-based positions PortaAllaCarta takes.
        for (std::int16_t p = 1; !rs.EOF_(); ++p, rs.MoveNext()) {
            if (Chiave(rs) == text1.Text()) {
                trovata = true;
                posizione = p;
                break;
            }
        }
        if (!trovata) app_.MsgBox("Nessun record trovato.", mb::Information, "Messaggio");
        // PortaAllaCarta refreshes and steps forward from the first record, so where this walk
        // left the cursor does not matter.
        carte.PortaAllaCarta(posizione);
        carte.MostraCarta();
    } catch (const DbError& e) {
        // Even after a database error the window still returns to the cards.
        carte.ErroreDatabase(e);
    }
    RitornaAlleCarte();
}

void FrmCardSearch::Command2_Click() { RitornaAlleCarte(); }

void FrmCardSearch::RitornaAlleCarte() {
    Unload();
    Form& carte = app_.form("FrmCardsAbil");
    carte.setEnabled(true);
    carte.Show();
}

}  // namespace vc
