/*
 * Drives the card window's external-card registration (Command15) and its release of a card from
 * the imparziale (Command14) through the cards fixture's scripted serial line, dialogs and
 * database. A registration polls the readers in turn with a "D" frame until one returns card data,
 * stores that raw code in the shown card's Stringa field and then sends a "K" frame to the reader
 * that read it. Command1 and Command5 stay disabled while it waits. Some tests wrap the serial
 * write hook to inject events mid-run, such as a reload of the readers or a second press of the
 * button.
 */
#include <gtest/gtest.h>

#include "cards/cards_fixture.h"
#include "core/readers/carica_lettori.h"

namespace vc {
namespace {

// The prompt shown before the first poll, expected by every registration that passes its checks.
constexpr const char* Passare = "Ora bisogna passare la carta su uno qualunque dei lettori presenti nella rete.";

class CartaEsterna : public test::CardsTest {
protected:
    // Two readers, the second at address 2 on loop 2, and card 0012 online, so a registration
    // passes its checks.
    FrmCardsAbil& apriOnLine() {
        lettore(1, "INGRESSO");
        lettore(2, "USCITA  ", 2);
        carta("0012", "Rossi", "Flag_online = 1");
        rispondi();
        return apri();
    }
    // Keeps only the reader polls among the frames sent: the command letter sits at index 8, after
    // the two-digit address and six further characters, as in "01000123D".
    std::vector<std::string> polls() {
        std::vector<std::string> out;
        for (auto& c : comandi)
            if (c.at(8) == 'D') out.push_back(c);
        return out;
    }
};

TEST_F(CartaEsterna, FirstCardReadIsStoredAndThatReaderSwitchedOff) {
    auto& w = apriOnLine();
    letture[2] = {1, "ABCDEFGHIJ"};  // a 20-character reply on the second pass
    s.dialogs.expectMsg(Passare, mb::Information, "Messaggio");
    s.dialogs.expectMsg("Registrazione carta esterna OK !", mb::Information, "Messaggio");
    // Checked while the success box is up: the run must still hold Command1 and Command5 off and
    // keep Command15 as its stop button.
    bool attesaBloccata = false;
    s.dialogs.onShow = [&](const test::ScriptedDialogs::Box& b) {
        if (b.text == "Registrazione carta esterna OK !")
            attesaBloccata = !w.Command1.Enabled() && !w.Command5.Enabled() && w.Command15.Enabled() &&
                             w.Command15.Caption() == "Fine passaggio carta esterna";
    };
    w.Command15.click();
    // The readers are polled in address order, round after round, so reader 2's read on the second
    // round makes four polls: 01, 02, 01, 02.
    EXPECT_EQ(polls(), (std::vector<std::string>{"01000123D", "02000123D", "01000123D", "02000123D"}));
    // The switch-off goes to the reader that read the card, reader 2, and not to the first reader
    // or the last one polled before it.
    EXPECT_EQ(comandi.back(), "02000123K000000000");
    // Reaching reader 2 selects its loop.
    EXPECT_EQ(s.app().Linea.LoopCorrente, 2);
    EXPECT_EQ(cartaNumero("0012").at("Stringa"), "ABCDEFGHIJ");
    EXPECT_TRUE(attesaBloccata);
    // After the box is closed, the button and the other controls go back to idle.
    EXPECT_EQ(w.Command15.Caption(), "Registra carta esterna");
    EXPECT_TRUE(w.Command1.Enabled());
    EXPECT_TRUE(w.Command5.Enabled());
}

// The readers window saved while the card's poll waits moves reader 2 to another address and
// loop: the reader switched off is still the one that read the card.
TEST_F(CartaEsterna, AReloadOfTheReadersDuringThePollSwitchesOffTheReaderThatReadTheCard) {
    auto& w = apriOnLine();
    letture[2] = {0, "ABCDEFGHIJ"};
    // Chains the fixture's hook so frames are still recorded, then posts a reload of the readers
    // right after reader 2's poll goes out, so the reload runs while that poll waits.
    s.serial.onWrite = [this, inner = s.serial.onWrite](const std::string& frame) {
        inner(frame);
        if (comandi.back() != "02000123D") return;
        s.loop.post([this] {
            s.sql("UPDATE Lettori SET NumeroIndirizzo = 5, NumeroLoop = 1 WHERE NumeroIndirizzo = 2");
            CaricaLettori(s.app());
        });
    };
    s.dialogs.expectMsg(Passare, mb::Information, "Messaggio");
    s.dialogs.expectMsg("Registrazione carta esterna OK !", mb::Information, "Messaggio");
    w.Command15.click();
    // Reader 2's entry now holds address 5, yet the switch-off below still goes to address 2 on
    // loop 2, as the reader was when it was polled.
    ASSERT_EQ(s.app().Lettori[1].NumeroIndirizzo, 5) << "the reload ran during the poll";
    EXPECT_EQ(comandi.back(), "02000123K000000000");
    EXPECT_EQ(s.app().Linea.LoopCorrente, 2);
}

TEST_F(CartaEsterna, ReadWithoutDataKeepsWaiting) {
    auto& w = apriOnLine();
    // Reader 1 answers with a read but no card data on the first round; the run ignores it and
    // goes on to reader 2.
    letture[1] = {0, ""};
    letture[2] = {0, "XY"};
    s.dialogs.expectMsg(Passare, mb::Information, "Messaggio");
    s.dialogs.expectMsg("Registrazione carta esterna OK !", mb::Information, "Messaggio");
    w.Command15.click();
    EXPECT_EQ(cartaNumero("0012").at("Stringa"), "XY");
    EXPECT_EQ(comandi.back(), "02000123K000000000");
}

TEST_F(CartaEsterna, PressingAgainStopsTheWaitWithNothingStored) {
    auto& w = apriOnLine();
    // The click is posted rather than made here, so it runs from the event loop while the
    // registration is still waiting.
    s.serial.onWrite = [this, &w, inner = s.serial.onWrite](const std::string& frame) {
        inner(frame);
        // The third frame is reader 1's second poll; the click posted then is the second press
        // that ends the wait.
        if (comandi.size() == 3) s.loop.post([&w] { w.Command15.click(); });
    };
    s.dialogs.expectMsg(Passare, mb::Information, "Messaggio");
    s.dialogs.expectMsg("Nessuna carta è stata passata.", mb::Information, "Messaggio");
    w.Command15.click();
    EXPECT_EQ(comandi.size(), 3u);  // no reader is polled after the stop, none switched off
    // "<null>" is how the fixture reports a NULL field, so nothing was stored.
    EXPECT_EQ(cartaNumero("0012").at("Stringa"), "<null>");
    EXPECT_EQ(w.Command15.Caption(), "Registra carta esterna");
    EXPECT_TRUE(w.Command1.Enabled());
}

// Two cards with one raw code: the poll engine would log the passages of one under the other's
// name. A code another card holds is refused, naming that card, and nothing is stored; the card
// that holds it may pass it again.
TEST_F(CartaEsterna, ARawCodeAnotherCardHoldsIsRefused) {
    struct Caso {
        const char* nome;
        const char* codiceDi0012;  // the card shown, before; nullptr for none
        const char* codiceDi0002;
        const char* messaggio;
        int icona;
        const char* titolo;
        const char* codiceDopo;  // of the card shown
    } casi[] = {
        {"held by another card", nullptr, "ABCDEFGHIJ",
         "La carta passata è già registrata per la carta 0002 (Bianchi Mario). Registrazione non effettuata.",
         mb::Exclamation, "Attenzione", "<null>"},
        {"held by the card shown", "ABCDEFGHIJ", "XY", "Registrazione carta esterna OK !", mb::Information,
         "Messaggio", "ABCDEFGHIJ"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // A fresh station for each case, so one case's stored codes and sent frames do not carry
        // into the next.
        auto t = std::make_unique<test::Postazione>();
        t->lettore(1, "INGRESSO");
        t->carta("0012", "Rossi", "Flag_online = 1, Stringa = " + (c.codiceDi0012 ? sqlQuote(c.codiceDi0012) : "NULL"));
        t->carta("0002", "Bianchi", "Flag_online = 1, Stringa = " + sqlQuote(c.codiceDi0002));
        t->rispondi();
        auto& w = t->apri();
        t->letture[1] = {0, "ABCDEFGHIJ"};
        t->s.dialogs.expectMsg(Passare, mb::Information, "Messaggio");
        t->s.dialogs.expectMsg(c.messaggio, c.icona, c.titolo);
        w.Command15.click();
        EXPECT_EQ(t->cartaNumero("0012").at("Stringa"), c.codiceDopo);
        EXPECT_EQ(t->cartaNumero("0002").at("Stringa"), c.codiceDi0002);
        // The reader that read the card is switched off whether the code is refused or stored.
        EXPECT_EQ(t->comandi.back(), "01000123K000000000");
        EXPECT_EQ(w.Command15.Caption(), "Registra carta esterna");
        EXPECT_TRUE(w.Command1.Enabled());
    }
}

TEST_F(CartaEsterna, ChecksComeBeforeAnyPoll) {
    struct Caso {
        const char* messaggio;
        int icona;
        const char* titolo;
        bool lettori;
        const char* modifiche;
        // The App flag that, set after the window opens, must block the run; nullptr when none is
        // set.
        bool App::*attivo;
        bool cancellata;  // the card left the table behind the window
    } casi[] = {
        {"Non ci sono lettori.", mb::Exclamation, "Attenzione", false, "Flag_online = 1", nullptr, false},
        {"Opzione valida solo con l'On Line", mb::Exclamation, "Attenzione", true, "", nullptr, false},
        {"Disabilitare prima il polling.", mb::Exclamation, "Messaggio", true, "Flag_online = 1",
         &App::PollingAttivo, false},
        {"Disabilitare prima l'output automatico.", mb::Exclamation, "Messaggio", true, "Flag_online = 1",
         &App::OutputAutomatico, false},
        {"Il numero di carta non esiste.", mb::Information, "Messaggio", true, "Flag_online = 1", nullptr, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.messaggio);
        auto t = std::make_unique<test::Postazione>();
        t->rispondi();
        if (c.lettori) t->lettore(1, "INGRESSO");
        t->carta("0012", "Rossi", c.modifiche);
        auto& w = t->apri();
        // Set after apri(), so the check happens at the press and not at opening.
        if (c.attivo) t->s.app().*c.attivo = true;
        // Deleted after the window opened, so the window still shows a card that the table no
        // longer has.
        if (c.cancellata) t->s.sql("DELETE FROM Carte");
        t->s.dialogs.expectMsg(c.messaggio, c.icona, c.titolo);
        w.Command15.click();
        // No frame at all: every check runs before the first poll.
        EXPECT_TRUE(t->comandi.empty());
        EXPECT_EQ(w.Command15.Caption(), "Registra carta esterna");
    }
}

TEST_F(CartaEsterna, ReleaseChecksTheCardThenAsks) {
    struct Caso {
        const char* messaggio;
        const char* modifiche;
        bool imparziale;
    } casi[] = {
        {"L'imparziale funziona solo in modalità On Line.", "Imparziale = 1", true},
        {"L'imparziale non è stato attivato.", "Flag_online = 1, Imparziale = 1", false},
        {"L'utente non è stato scelto per l'imparziale.", "Flag_online = 1", true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.messaggio);
        auto t = std::make_unique<test::Postazione>();
        t->carta("0012", "Rossi", c.modifiche);
        auto& w = t->apri();
        t->s.app().imp.FlagImparziale = c.imparziale;
        t->s.dialogs.expectMsg(c.messaggio, mb::Exclamation, "Messaggio");
        // Each case stops at its single message, with no question asked and no change to the card.
        w.Command14.click();
    }
}

TEST_F(CartaEsterna, ReleaseClearsTheBlockOnYesOnly) {
    carta("0011", "Bianchi", "Flag_online = 1, Imparziale = 1");
    carta("0012", "Rossi", "Flag_online = 1, Imparziale = 1");
    auto& w = apri();
    s.app().imp.FlagImparziale = true;
    // Brings card 0012 into view; the release below acts on it, as the checks on 0012 and 0011
    // show.
    w.Command1.click();
    const char* domanda = "Deselezionare l'utente dall'imparziale ?";
    s.dialogs.expectMsg(domanda, mb::YesNo | mb::Question, "Domanda", mb::No);
    w.Command14.click();
    // Answering No leaves the block in place.
    EXPECT_EQ(cartaNumero("0012").at("Imparziale"), "1");

    s.dialogs.expectMsg(domanda, mb::YesNo | mb::Question, "Domanda", mb::Yes);
    s.dialogs.expectMsg("Utente riabilitato.", mb::Information, "Messaggio");
    w.Command14.click();
    EXPECT_EQ(cartaNumero("0012").at("Imparziale"), "0");
    // Only the shown card is released, and the app's CartaImparziale is cleared with it.
    EXPECT_EQ(cartaNumero("0011").at("Imparziale"), "1");
    EXPECT_FALSE(s.app().CartaImparziale);
    w.Command2.click();  // navigation goes on from the card shown
    EXPECT_EQ(w.text1.Text(), "Bianchi");
}

TEST_F(CartaEsterna, ReleaseOfACardGoneFromTheTableSaysSo) {
    carta("0011", "Bianchi", "Flag_online = 1");
    carta("0012", "Rossi", "Flag_online = 1, Imparziale = 1");
    auto& w = apri();
    s.app().imp.FlagImparziale = true;
    // Brings card 0012 into view before it is renumbered behind the window.
    w.Command13.click();
    s.sql("UPDATE Carte SET NumeroCarta = '0099' WHERE NumeroCarta = '0012'");
    s.dialogs.expectMsg("Deselezionare l'utente dall'imparziale ?", mb::YesNo | mb::Question, "Domanda", mb::Yes);
    s.dialogs.expectMsg("Errore! Riprovare...", mb::Critical, "Errore");
    w.Command14.click();
    // The failed release leaves both the app's flag and the renumbered card's block set, and
    // navigation still works from the card shown.
    EXPECT_TRUE(s.app().CartaImparziale);
    EXPECT_EQ(cartaNumero("0099").at("Imparziale"), "1");
    w.Command2.click();
    EXPECT_EQ(w.text1.Text(), "Bianchi");
}

}  // namespace
}  // namespace vc
