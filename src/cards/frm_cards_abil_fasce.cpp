// The cards window's "Fasce orarie": the stand-alone bands of a stand-alone card, or the on-line
// schedule of an on-line card shown read-only on the schedules window.

#include "cards/frm_cards_abil.h"
#include "cards/frm_def_fasce.h"
#include "cards/frm_fasce_online.h"
#include "common/carte.h"
#include "core/settings/frm_prog_setup.h"

namespace vc {

// A card marked on-line (Check5) shows its named schedule from the schedules table; any other card
// shows its three stand-alone bands.
void FrmCardsAbil::Command9_Click() {
    if (Check5.checked())
        MostraTurnoOnLine();
    else
        MostraBandeStandAlone();
}

void FrmCardsAbil::MostraBandeStandAlone() {
    FrmDefFasce& vista = app_.form<FrmDefFasce>();
    // Paints both boxes of band k: its start in text1 and its end in Text2.
    auto colora = [&vista](int k, std::int32_t sfondo, std::int32_t testo) {
        for (TextBox* t : {&vista.text1[k], &vista.Text2[k]}) {
            t->setBackColor(sfondo);
            t->setForeColor(testo);
        }
    };
    // Every band starts red on white, and only the chosen ones turn green on black below, so a
    // band left out stays red.
    for (int k = 0; k < 3; ++k) colora(k, colour::Red, colour::White);
    // "Attivo 24 ore" passes in every band.
    const bool tutte = Option12.Value();
    // Option12 marks every band as chosen: Option10 alone gives {false, true, false}, while
    // Option12 gives all three true.
    const bool scelte[] = {Option9.Value() || tutte, Option10.Value() || tutte, Option11.Value() || tutte};
    for (int k = 0; k < 3; ++k) {
        if (scelte[k]) colora(k, colour::Green, colour::Black);
        // Locked whether chosen or not, so the band boxes can only be read.
        vista.text1[k].setLocked(true);
        vista.Text2[k].setLocked(true);
    }
    for (int k = 0; k < 3; ++k) {
        vista.text1[k].setText(InizioBanda(app_, k));
        vista.Text2[k].setText(FineBanda(app_, k));
    }
    setEnabled(false);
    vista.Show();
}

void FrmCardsAbil::MostraTurnoOnLine() {
    // Combo1 holds the name of the schedule given to the card; with no name there is nothing to
    // look up.
    if (Combo1.Text().empty()) {
        app_.MsgBox("Non è stato inserito nessun turno.", mb::Exclamation, "Attenzione");
        return;
    }
    app_.form("FrmWait").Show();
    // Makes the schedules window's "Esci" re-enable and show this window instead of FrmFunzAgg.
    app_.FasceDaCarte = true;
    HeldRecordset fascia;
    try {
        fascia = TrovaFascia(Combo1.Text());
    } catch (const DbError& e) {
        app_.form("FrmWait").Unload();
        return ErroreDatabase(e);
    }
    app_.form("FrmWait").Unload();
    // An empty result means that no schedule carries the name in Combo1.
    if (!fascia) {
        app_.MsgBox("Il turno definito nelle fasce orarie non esiste.", mb::Exclamation, "Attenzione");
        return;
    }
    setEnabled(false);
    FrmFasceOnline& vista = app_.form<FrmFasceOnline>();
    vista.Show();
    // Only "Esci" is left: the view shows the card's schedule, it does not edit it.
    for (CommandButton* pulsante : {&vista.Command1, &vista.Command2, &vista.Command3, &vista.Command5,
                                    &vista.Command6, &vista.Command7, &vista.Command8})
        pulsante->setEnabled(false);
    vista.Command4.setEnabled(true);
    // The box that holds the position counter while browsing holds the card number from Text4
    // here.
    vista.Frame4.setCaption("N.Carta");
    PresentaFasciaCarta(*fascia);
    vista.Label5.setCaption(Text4.Text());
}

// Day d's four times come from CampiOrari[d*4+b]. For example, Wednesday (d=2) in its fourth box
// (b=3) reads CampiOrari[11].
void FrmCardsAbil::PresentaFasciaCarta(const Recordset& fascia) {
    FrmFasceOnline& vista = app_.form<FrmFasceOnline>();
    vista.Text5.setText(fascia.field("Nome").str());
    // Every day is reset first, so a day that the record leaves off ends up unticked and red.
    for (int d = 0; d < 7; ++d) {
        vista.Check1[d].setValue(0);
        vista.Frame2[d].setForeColor(colour::Red);
    }
    // An enabled day is named in green, a disabled one in red.
    for (int d = 0; d < 7; ++d) {
        if (!fascia.field(CampiGiorni[static_cast<std::size_t>(d)]).toBool()) continue;
        vista.Check1[d].setValue(1);
        vista.Frame2[d].setForeColor(colour::Green);
    }
    for (int d = 0; d < 7; ++d) {
        TextBox* orari[] = {&vista.text1[d], &vista.Text2[d], &vista.Text3[d], &vista.Text4[d]};
        for (int b = 0; b < 4; ++b)
            orari[b]->setText(fascia.field(CampiOrari[static_cast<std::size_t>(d * 4 + b)]).str());
    }
    // With the name locked and the day grid disabled, nothing shown can be changed.
    vista.Text5.setLocked(true);
    vista.Frame1.setEnabled(false);
    vista.Frame3.setEnabled(true);
}

}  // namespace vc
