#pragma once
// The main window: the program starts in its load handler and it stays while the program runs.
// It carries the reader line, the polling and automatic-output switches, the station's status
// (the last decision, the lamps, the count inside, the lasting notices) and the timers (polling,
// timed outputs, daily random check, the pending journal, the database start-up could not open).

#include <memory>
#include <optional>
#include <string>

#include "core/app.h"

namespace vc {

class FrmMain final : public Form {
public:
    static constexpr const char* kName = "FrmMain";
    explicit FrmMain(App& app);

    CommandButton Command1{*this, "Command1"};
    CommandButton Command2{*this, "Command2"};
    CommandButton Command3{*this, "Command3"};
    CommandButton Command7{*this, "Command7"};
    CommandButton Command4{*this, "Command4"};
    CommandButton Command6{*this, "Command6"};
    CommandButton Command5{*this, "Command5"};
    CommandButton Command8{*this, "Command8"};
    Label Label1{*this, "Label1"};
    Label Label2{*this, "Label2"};
    Frame Frame1{*this, "Frame1"};
    Label Label3{*this, "Label3", &Frame1};
    Frame Frame2{*this, "Frame2"};
    Label Label4{*this, "Label4", &Frame2};
    Label Label8{*this, "Label8"};
    Shape Shape1{*this, "Shape1"};
    Shape Shape2{*this, "Shape2"};
    Label Label7{*this, "Label7"};
    Label Label9{*this, "Label9"};  // lasting: decided passages not yet written
    Label Label10{*this, "Label10"};  // lasting: the count of people inside not yet written
    ControlArray<Image, 13> Image1{*this, "Image1"};
    ControlArray<Image, 2> Image2{*this, "Image2"};
    Report Report1{*this, "Report1"};  // the users report of the other-options window
    Timer Timer1{*this, "Timer1"};
    Timer Timer2{*this, "Timer2", 10000};
    Timer Timer3{*this, "Timer3", 60000};
    Timer Timer4{*this, "Timer4", 1000};  // writes what waits in the journal
    Timer Timer5{*this, "Timer5", 1000};  // opens the site database that start-up could not

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command7_Click();
    void Command4_Click();
    void Command6_Click();
    void Command5_Click();
    void Timer1_Timer();
    void Timer5_Timer();
    // Every reader's timed output on (1) or off (0).
    void Settaggio_output_lettore(std::int16_t scom);

protected:
    void Form_Load() override;
    void Form_QueryClose() override;
    // F1 and the letter A unlock a reader.
    void Form_KeyDown(int keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;

private:
    void ApriConPassword(const char* finestra);
    void AbilitaConfigurazione();
    std::optional<std::string> DatabaseApribile(int attesaMs);
    std::optional<std::string> LegaDatabase();
    void TabelleNonLegate(const std::optional<std::string>& errore);
    std::optional<std::string> PassiSulDatabase();
    void DatabaseNonDisponibile(const std::string& cosa, const std::string& causa);
    void AvvisaDatabase();
    void LeggiImpostazioniAllAvvio();
    void ApriPortaSeriale();
    void CopiaDatabaseReport();

    App& app_;
    bool databasePiuRecente_ = false;  // the last try found a site database of a newer program
    std::string avvisoDatabase_;  // the database box start-up shows once it is over
};

// The station's status shown on the main window (core/stazione.h). Each touch loads the window
// (hidden) when it is not loaded yet, as every first touch of a window does.
std::unique_ptr<StatoStazione> StatoSullaFinestra(App& app);

// The users report, printed from the other-options window.
inline Report& ReportUtenti(App& app) { return app.form<FrmMain>().Report1; }

}  // namespace vc
