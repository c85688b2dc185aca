#pragma once
// The count of people inside, kept in key "Utenti" of the settings file at every change.

namespace vc {

class App;

// Writes the count. A write the file refuses, or one held back while the settings file was not
// read at start-up, stays in the station's status, naming the file and why, until a later write
// succeeds: each change of the count writes it again.
void ScriviUtenti(App& app);
// The count is still to be written.
bool UtentiDaScrivere(App& app);

}  // namespace vc
