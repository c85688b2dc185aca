/*
 * Exercises the settings window on a fake station. Each test seeds the site's Accessi.ini or
 * database, starts the station, fills the window's boxes and clicks Command1 to save. It then
 * checks the dialogs raised, whether the window stays loaded, the keys written back and the
 * settings in use in app().imp. The fixture helpers chain these steps so that every save is judged
 * the same way. Other tests replace the file with a pipe, a folder, a foreign section or nothing,
 * and check that a failed read or write keeps the settings already running.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "core/main/frm_main.h"
#include "core/schedule/imparziale.h"
#include "core/settings/frm_prog_setup.h"
#include "core/settings/settings_file.h"
#include "platform/profile.h"
#include "support/fakes.h"

namespace vc {
namespace {

// The icon every validation warning in these tests is expected with; write failures use
// mb::Critical instead.
constexpr int Avviso = mb::Exclamation;

class SettingsWindow : public ::testing::Test {
protected:
    // Starts the station before touching the form, so the window's boxes hold what the load read
    // from the file; showing it lets the tests click like an operator.
    FrmProgSetup& apri() {
        s.start();
        auto& w = s.app().form<FrmProgSetup>();
        w.Show();
        return w;
    }
    // The "?" default tells a key missing from the [Impostazioni] section apart from one written
    // with an empty value, as FileTessaro is later.
    std::string chiave(const std::string& k) {
        return profile::read("Impostazioni", k, "?", 64, s.site.file("Accessi.ini"));
    }
    // The message is queued before the click so the fake dialogs can match it when the save raises
    // it; a window still loaded afterwards shows the save stopped.
    void salvaRifiutato(FrmProgSetup& w, const std::string& messaggio) {
        s.dialogs.expectMsg(messaggio, Avviso, "Attenzione");
        w.Command1.click();
        EXPECT_TRUE(s.app().isLoaded(FrmProgSetup::kName)) << messaggio;
    }
    // A save that passes unloads the settings window and leaves the main window visible.
    void salvaAccettato(FrmProgSetup& w) {
        w.Command1.click();
        EXPECT_FALSE(s.app().isLoaded(FrmProgSetup::kName));
        EXPECT_TRUE(s.app().form<FrmMain>().Visible());
    }
    // The fake station shared by the helpers and the tests: its site files, database, dialogs,
    // serial line and event loop.
    test::Station s;
};

TEST_F(SettingsWindow, LoadShowsTheFile) {
    s.setting("Indirizzo485", "2F8H");
    s.setting("Beep", "No");
    s.setting("FasceOrarie", "Si");
    // The keys are written before start so the load reads them; boxes not set here, such as
    // polling "10" and Label2 "1", come from the template file.
    s.start();
    auto& w = s.app().form<FrmProgSetup>();
    EXPECT_EQ(w.text1.Text(), "2F8H");
    EXPECT_EQ(w.Label2.Caption(), "1");
    EXPECT_EQ(w.Text2.Text(), "10");
    EXPECT_TRUE(w.Option2.Value());
    EXPECT_FALSE(w.Option1.Value());
    EXPECT_EQ(w.Check5.Value(), 0);
    EXPECT_FALSE(w.Image1.Visible());
    EXPECT_TRUE(w.Frame2.Enabled());
    EXPECT_TRUE(w.Text9.Locked());  // "ScattareAdOrario" is off in the template
    EXPECT_EQ(w.Text5[2].Text(), "##:##");
    EXPECT_FALSE(w.Visible());  // touched, not shown
}

TEST_F(SettingsWindow, TogglesActAtOnce) {
    auto& w = apri();
    ASSERT_TRUE(s.app().imp.FlagBeep);
    // Beep acts on the settings in use at the click, while the file keeps the old value until a
    // save.
    w.Check5.click();
    EXPECT_FALSE(s.app().imp.FlagBeep);
    EXPECT_FALSE(w.Image1.Visible());
    EXPECT_EQ(chiave("Beep"), "Si");  // the file changes only at the save
    // The first click turns the bands on and the first start box becomes usable; the second click
    // turns them off and that box can no longer be used.
    w.Check4.click();
    EXPECT_TRUE(w.Frame2.Enabled());
    EXPECT_TRUE(w.Text5[0].effectivelyEnabled());
    w.Check4.click();
    EXPECT_FALSE(w.Text5[0].effectivelyEnabled());
    // Check8 unlocks the time box Text9, which the template leaves locked.
    w.Check8.click();
    EXPECT_FALSE(w.Text9.Locked());
}

TEST_F(SettingsWindow, ChecksStopAtTheFirstFieldInError) {
    // Each case edits a freshly loaded window and names the single warning its save must show. The
    // first case breaks both polling and the address yet expects only the polling message, so
    // checking stops at the first field in error.
    struct Caso {
        std::function<void(FrmProgSetup&)> modifica;
        const char* messaggio;
    } casi[] = {
        {[](FrmProgSetup& w) { w.Text2.setText("x"); w.text1.setText("1"); }, "Errore nel campo POLLING."},
        {[](FrmProgSetup& w) { w.Text2.setText("0"); }, "Errore nel campo POLLING."},
        {[](FrmProgSetup& w) { w.text1.setText("300"); }, "Errore nel campo INDIRIZZO 485."},
        {[](FrmProgSetup& w) { w.text1.setText("300h"); }, "INDIRIZZO 485 in esadecimale."},
        {[](FrmProgSetup& w) { w.text1.setText("2G8H"); }, "Errore nel campo INDIRIZZO 485."},
        {[](FrmProgSetup& w) { w.Text3.setText(""); }, "Errore nel campo MASSIMO NUMERO INGRESSI."},
        {[](FrmProgSetup& w) { w.Text4.setText("a"); }, "Errore nel campo MASSIMO TEMPO DI RITARDO DEL LETTORE."},
        {[](FrmProgSetup& w) { w.Text4.setText("0"); },
         "Errore nel campo MASSIMO TEMPO DI RITARDO DEL LETTORE; deve essere maggiore di zero."},
        {[](FrmProgSetup& w) { w.Text7.setText("-"); }, "Errore nel campo NUMERO DI PERSONE PER L'IMPARZIALE."},
        {[](FrmProgSetup& w) { w.Text7.setText("-1"); },
         "Errore nel campo NUMERO DI PERSONE PER L'IMPARZIALE; non può essere negativo."},
        {[](FrmProgSetup& w) { w.Text10.setText("3"); },
         "Errore nell'output per l'imparziale. Inserire un numero da 0 a 2."},
        {[](FrmProgSetup& w) { w.Check8.setValue(1); }, "Errore nell'orario dell'imparziale. Bisogna definire l'ora."},
        {[](FrmProgSetup& w) { w.Text8.setText("ABCDEFGHI"); },
         "Il nome del file deve essere al massimo di 8 caratteri."},
        {[](FrmProgSetup& w) { w.Text8.setText("ARC.TXT"); }, "Il nome del file non deve contenere il carattere punto."},
    };
    // A pointer, not a reference, because each case reloads the window and it must be rebound to
    // the new instance.
    FrmProgSetup* w = &apri();
    for (const auto& c : casi) {
        c.modifica(*w);
        salvaRifiutato(*w, c.messaggio);
        w->Unload();  // each case starts again from the file
        // After the unload, form loads the window again from the file, discarding the previous
        // case's edits.
        w = &s.app().form<FrmProgSetup>();
        w->Show();
    }
}

TEST_F(SettingsWindow, BandsShowTheTimeMessageThenTheBand) {
    auto& w = apri();
    // "8:00" lacks the HH:MM shape, so the format message comes first and the band's own message
    // follows.
    w.Text6[1].setText("8:00");
    s.dialogs.expectMsg("Formato dell'orario HH:MM", Avviso, "Attenzione");
    salvaRifiutato(w, "Errore nella fascia 2.");
    // The template's placeholder puts band 2 back, so only band 3 is wrong next.
    w.Text6[1].setText("##:##");
    // Band 3 now ends before it starts: the general time error precedes the band message.
    w.Text5[2].setText("09:00");
    w.Text6[2].setText("08:00");
    s.dialogs.expectMsg("Errore nell'orario.", Avviso, "Attenzione");
    salvaRifiutato(w, "Errore nella fascia 3.");
}

TEST_F(SettingsWindow, MissingBandTimeInTheFileFailsTheSave) {
    // The file is rewritten without any band time, so band 1's boxes stay empty and fail the
    // format check at the save.
    std::ofstream(s.site.file("Accessi.ini"), std::ios::trunc)
        << "[Impostazioni]\r\nSeriale=1\r\nPolling=10\r\nRitardo=1\r\nIndirizzo485=300H\r\nImparziale=No\r\n";
    auto& w = apri();
    s.dialogs.expectMsg("Formato dell'orario HH:MM", Avviso, "Attenzione");
    salvaRifiutato(w, "Errore nella fascia 1.");
}

TEST_F(SettingsWindow, RandomCheckShareMustFitTheCards) {
    // Three rows in Fasce and five cards make a share of 2 too large; a sixth card inserted after
    // the window loaded lets the same save pass, so the count is read from the database at the
    // save.
    for (int i = 0; i < 3; ++i) s.sql("INSERT INTO Fasce (Nome) VALUES ('T" + std::to_string(i) + "')");
    for (int i = 0; i < 5; ++i) s.sql("INSERT INTO Carte (NumeroCarta) VALUES ('000" + std::to_string(i) + "')");
    auto& w = apri();
    w.Check6.setValue(1);
    w.Text7.setText("2");
    salvaRifiutato(w, "Il numero di persone per l'imparziale è maggiore del numero degli utenti presenti nel database.");
    s.sql("INSERT INTO Carte (NumeroCarta) VALUES ('0009')");
    salvaAccettato(w);
    EXPECT_EQ(chiave("Imparziale"), "Si");
    EXPECT_EQ(chiave("NumeroImparziale"), "2");
}

TEST_F(SettingsWindow, SaveWritesTheKeysAndRearmsPolling) {
    // Four active readers, which the main window's timer interval depends on after the save (12
    // for polling 5).
    for (int i = 0; i < 4; ++i)
        s.sql("INSERT INTO Lettori (Stato, NumeroLoop, NumeroIndirizzo) VALUES ('In', 1, " + std::to_string(i) + ")");
    auto& w = apri();
    auto& m = s.app().form<FrmMain>();
    w.Show();
    w.Text2.setText("5");
    // "2F8H" is hexadecimal with an H suffix: 2*256 + 15*16 + 8 = 760, the board address checked
    // below.
    w.text1.setText("2F8H");
    // Option1 turns the four-digit mode off, written as QuattroCifre=No.
    w.Option1.click();
    w.Check4.click();
    w.Text5[0].setText("08:00");
    w.Text6[0].setText("12:30");
    // An empty archive name passes the checks and is written as an empty value.
    w.Text8.setText("");
    w.Check7.click();
    salvaAccettato(w);
    EXPECT_EQ(m.Timer1.Interval(), 12);
    EXPECT_EQ(chiave("Polling"), "5");
    EXPECT_EQ(chiave("Indirizzo485"), "2F8H");
    EXPECT_EQ(chiave("QuattroCifre"), "No");
    EXPECT_EQ(chiave("FasceOrarie"), "Si");
    EXPECT_EQ(chiave("OrarioIniziale1"), "08:00");
    EXPECT_EQ(chiave("FileTessaro"), "");
    EXPECT_EQ(chiave("StoricoEsterno"), "Si");
    // The window leaves Seriale as the template wrote it.
    EXPECT_EQ(chiave("Seriale"), "1");
    const Impostazioni& imp = s.app().imp;
    EXPECT_EQ(imp.TempoPolling, 5);
    EXPECT_EQ(imp.IndirizzoScheda485, 760);
    EXPECT_FALSE(imp.FlagQuattroCifre);
    EXPECT_TRUE(imp.FasciaAttiva1);
    // Only band 1 got times, so band 2 stays inactive.
    EXPECT_FALSE(imp.FasciaAttiva2);
}

// Every box set apart from its neighbours, so a key saved from the wrong box, into the wrong
// setting or out of its place shows.
TEST_F(SettingsWindow, SaveWritesEachKeyFromItsBoxInOrderAndReadsBackAsTheSettingsInUse) {
    auto& w = apri();
    w.text1.setText("2F8H");
    w.Check2.setValue(1);
    w.Check1.setValue(1);
    w.Text2.setText("7");
    w.Text3.setText("12");
    w.Check3.setValue(1);
    w.Text4.setText("3");
    w.Option1.setValue(true);
    w.Check4.setValue(1);
    w.Check5.setValue(0);
    w.Check6.setValue(1);
    w.Text7.setText("0");
    w.Check7.setValue(1);
    w.Text8.setText("ARCH");
    w.Check8.setValue(1);
    w.Text9.setText("12:15");
    w.Check9.setValue(0);
    w.Check10.setValue(1);
    w.Text10.setText("2");
    const char* inizi[] = {"08:00", "09:00", "10:00"};
    const char* fini[] = {"08:30", "09:30", "10:30"};
    for (int i = 0; i < 3; ++i) {
        w.Text5[i].setText(inizi[i]);
        w.Text6[i].setText(fini[i]);
    }
    const std::string file = s.site.file("Accessi.ini");
    // Only the header remains, so the file compared below holds exactly the keys the save writes,
    // in the order it writes them.
    std::ofstream(file, std::ios::trunc) << "[Impostazioni]\r\n";
    salvaAccettato(w);
    EXPECT_EQ(test::readFile(file),
              "[Impostazioni]\r\nIndirizzo485=2F8H\r\nCancellaStorico=Si\r\nSchedaK-880=Si\r\nPolling=7\r\n"
              "MassimoNumeroIngressi=12\r\nFlagMassimoNumeroIngressi=Si\r\nRitardo=3\r\nQuattroCifre=No\r\n"
              "FasceOrarie=Si\r\nBeep=No\r\nImparziale=Si\r\nNumeroImparziale=0\r\nStoricoEsterno=Si\r\n"
              "FileTessaro=ARCH\r\nScattareAdOrario=Si\r\nOraImparziale=12:15\r\nTastieraOutput1=No\r\n"
              "TastieraOutput2=Si\r\nAttivaOutput=2\r\nOrarioIniziale1=08:00\r\nOrarioIniziale2=09:00\r\n"
              "OrarioIniziale3=10:00\r\nOrarioFinale1=08:30\r\nOrarioFinale2=09:30\r\nOrarioFinale3=10:30\r\n");

    const Impostazioni attese{.IndirizzoScheda485 = 760, .FlagCancellaStorico = true, .PortaSeriale = 1,
                              .SchedaK880 = true, .TempoPolling = 7, .MassimoIngressi = 12,
                              .FlagMassimoIngressi = true, .RitardoRisposta = 3, .FlagQuattroCifre = false,
                              .UsaFasceOrarie = true, .FlagImparziale = true, .NumeroImparziale = 0,
                              .FlagStoricoEsterno = true, .FileTessaro = "ARCH", .FlagScattareAdOrario = true,
                              .OrarioImparziale = "12:15", .FlagTastieraOutput1 = false,
                              .FlagTastieraOutput2 = true, .OutputImparziale = 2, .OrarioInizio1 = "08:00",
                              .OrarioInizio2 = "09:00", .OrarioInizio3 = "10:00", .OrarioFine1 = "08:30",
                              .OrarioFine2 = "09:30", .OrarioFine3 = "10:30", .UtentiPresenti = 0,
                              .FlagBeep = false};
    // The settings in use must equal the designated initializer field for field, with no people
    // inside the database.
    EXPECT_TRUE(s.app().imp == attese);
    Impostazioni letta;
    // Reading the saved file back must give the same settings, so each key is written in the form
    // the reader parses.
    LeggiImpostazioni(file, letta, false);
    letta.PortaSeriale = 1;  // never written by the window
    EXPECT_TRUE(letta == attese);
}

TEST_F(SettingsWindow, FileThatCannotBeWrittenIsReported) {
    auto& w = apri();
    const auto ini = s.site.file("Accessi.ini");
    std::filesystem::remove(ini);
    std::filesystem::create_directory(ini);  // no file can be written in its place
    w.Text2.setText("5");
    // Writing over a folder fails with the reason in the message and an Errore title.
    s.dialogs.expectMsg("Impossibile scrivere il file " + ini + ": è una cartella.", mb::Critical, "Errore");
    w.Command1.click();
    EXPECT_TRUE(s.app().isLoaded(FrmProgSetup::kName));
    // Polling stays at the template's 10: the settings in use change only after the file is
    // written.
    EXPECT_EQ(s.app().imp.TempoPolling, 10);
}

// Loading the window again read the file straight into the settings the station runs on: a file
// turned into a pipe set polling, the board, the beep and the bands to their defaults.
TEST_F(SettingsWindow, AReReadThatFindsNoSettingsKeepsThoseInUse) {
    struct Caso {
        const char* nome;
        std::function<void(const std::string& file)> guasta;
        const char* motivo;
        bool salvabile;  // a save writes a file there
    } casi[] = {
        {"a pipe", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "è una pipe", false},
        {"a folder", [](const std::string& f) { std::filesystem::create_directory(f); }, "è una cartella", false},
        {"another section only", [](const std::string& f) { std::ofstream(f) << "[Altro]\r\nPolling=1\r\n"; },
         "non contiene la sezione [Impostazioni]", true},
        {"gone", [](const std::string&) {}, "non esiste", true},
    };
    // Each case builds its own station, so one broken file cannot carry over to the next case.
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        test::Station st;
        st.setting("SchedaK-880", "Si");
        st.setting("FasceOrarie", "Si");
        st.setting("Beep", "No");
        st.start();
        const Impostazioni prima = st.app().imp;
        st.app().form<FrmProgSetup>().Unload();  // the next touch loads it again
        const std::string file = st.site.file("Accessi.ini");
        std::filesystem::remove(file);
        // The file is removed first, then replaced by the case's broken form.
        c.guasta(file);
        // The read failure must be reported at the reload, naming the file and the reason, and
        // keep the current settings.
        st.dialogs.expectMsg("Impossibile leggere il file delle impostazioni " + file + ": " + c.motivo +
                                 ". Restano in uso le impostazioni attuali.",
                             mb::Critical, "Attenzione");
        auto& w = st.app().form<FrmProgSetup>();
        w.Show();
        const Impostazioni& imp = st.app().imp;
        // Polling, board, bands, four digits, beep and port keep the values read at start-up
        // rather than falling back to defaults.
        EXPECT_EQ(imp.TempoPolling, 10);
        EXPECT_TRUE(imp.SchedaK880 && imp.UsaFasceOrarie && imp.FlagQuattroCifre);
        EXPECT_FALSE(imp.FlagBeep);
        EXPECT_EQ(imp.PortaSeriale, 1);
        EXPECT_EQ(imp.OrarioInizio1, prima.OrarioInizio1);
        EXPECT_EQ(w.Text2.Text(), "10");
        EXPECT_EQ(w.Check1.Value(), 1);

        w.Text2.setText("5");
        // A pipe or a folder cannot be written, so the save fails, the window stays loaded and
        // polling stays 10; the other cases write a fresh file holding Polling=5.
        if (!c.salvabile) {
            st.dialogs.expectMsg("Impossibile scrivere il file " + file + ": " + c.motivo + ".", mb::Critical,
                                 "Errore");
        }
        w.Command1.click();
        EXPECT_EQ(imp.TempoPolling, c.salvabile ? 5 : 10);
        EXPECT_EQ(st.app().isLoaded(FrmProgSetup::kName), !c.salvabile);
        if (c.salvabile) {
            EXPECT_EQ(profile::read("Impostazioni", "Polling", "?", 10, file), "5");
        }
    }
}

// A file the station could not read at start-up is left as it was, the count of people inside
// included, until the operator saves the settings over it.
TEST_F(SettingsWindow, ASaveOverAFileNotReadAtStartUpWritesTheCountLeftWaiting) {
    const std::string file = s.site.file("Accessi.ini");
    // Only a foreign section, so the start-up read finds no settings and runs on defaults.
    std::ofstream(file, std::ios::trunc) << "[Altro]\r\nNota=x\r\n";
    // One person inside, the count the save must write as Utenti.
    s.sql("INSERT INTO presenti (NumeroBadge) VALUES ('0007')");
    s.dialogs.expectMsg("Impossibile leggere il file delle impostazioni " + file +
                            ": non contiene la sezione [Impostazioni]. Il programma parte con le impostazioni "
                            "predefinite e non scrive il file finché le impostazioni non vengono salvate.",
                        mb::Critical, "Attenzione");
    // Starting on defaults also reports the serial port and the random check as unusable.
    s.dialogs.expectMsg("Porta seriale 0 non funzionante.", mb::Critical, "Attenzione");
    s.dialogs.expectMsg(ImparzialeImpossibile, mb::Critical, "Errore");
    auto& m = static_cast<FrmMain&>(s.start());
    // The start leaves the unreadable file exactly as it was.
    EXPECT_EQ(test::readFile(file), "[Altro]\r\nNota=x\r\n");
    // Label10 stays visible while the settings wait to be saved.
    EXPECT_TRUE(m.Label10.Visible());

    auto& w = s.app().form<FrmProgSetup>();
    w.Show();
    // The boxes are filled with values the save's checks accept.
    w.Text2.setText("10");
    w.Text4.setText("1");
    w.text1.setText("300H");
    for (int i = 0; i < 3; ++i) {
        w.Text5[i].setText("##:##");
        w.Text6[i].setText("##:##");
    }
    w.Text9.setText("12:00");
    salvaAccettato(w);
    EXPECT_EQ(chiave("Polling"), "10");
    EXPECT_EQ(chiave("Utenti"), "1");
    // The save adds the settings section without removing the foreign one.
    EXPECT_EQ(profile::read("Altro", "Nota", "?", 10, file), "x");
    // Once the file is written, the waiting notice goes away.
    EXPECT_FALSE(m.Label10.Visible());
}

TEST_F(SettingsWindow, ControlsReadFromOutsideLoadTheWindowHidden) {
    s.setting("SchedaK-880", "Si");
    ASSERT_FALSE(s.app().isLoaded(FrmProgSetup::kName));
    // Reading a control by name loads the window hidden, and that load reads the file again.
    EXPECT_EQ(test::control<CheckBox>(s.app(), "FrmProgSetup", "Check1").Value(), 1);
    EXPECT_TRUE(s.app().imp.SchedaK880);  // the load read the file again
    EXPECT_FALSE(s.app().form<FrmProgSetup>().Visible());
}

// The load reads the file yielding at every character: whatever reads the window's boxes
// meanwhile (the reader line reads the board box at every exchange) sees the settings in use, not
// boxes still empty.
TEST_F(SettingsWindow, BoxesReadWhileTheLoadYieldsShowTheSettingsInUse) {
    s.setting("SchedaK-880", "Si");
    s.setting("FlagMassimoNumeroIngressi", "Si");
    s.setting("MassimoNumeroIngressi", "40");
    s.start();
    // The window is unloaded so the next form call performs a fresh load, and the loop runs once
    // so the unload completes first.
    s.app().form<FrmProgSetup>().Unload();
    s.loop.doEvents();  // the unloaded window goes
    std::optional<bool> scheda, massimo;
    std::string scritto;
    // The posted callback runs only when the load yields to the loop, and records what the live
    // settings report at that moment.
    s.loop.post([&] {
        ImpostazioniVive& vive = s.app().vive();
        scheda = vive.ModoScheda();
        massimo = vive.MassimoIngressiAttivo();
        scritto = vive.MassimoIngressiScritto();
    });
    // Loading yields at each character read, running the callback while the boxes are still being
    // filled.
    s.app().form<FrmProgSetup>();
    // Without a yield the callback would never run and the optional would stay empty.
    ASSERT_TRUE(scheda.has_value());
    EXPECT_TRUE(*scheda);
    EXPECT_TRUE(*massimo);
    EXPECT_EQ(scritto, "40");
}

}  // namespace
}  // namespace vc
