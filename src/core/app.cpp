/*
 * Implements the application object: it ties the event loop's idle hook and error reporter to
 * itself, and opens the site database on first use after carrying its schema forward. It keeps a
 * window registry in which a window is made and loaded on first touch and, once unloaded, kept
 * until the loop is next idle.
 */
#include "core/app.h"

#include <stdexcept>

#include "common/site_schema.h"

namespace vc {

App::App(Services services)
    : sys(std::move(services)), Linea(sys.serial, sys.ports, sys.clock, sys.loop, *this) {
    sys.loop.setIdleHook([this] { destroyUnloaded(); });
    sys.loop.setErrorReporter(
        [this](const std::exception& e) { MsgBox(std::string("Errore imprevisto: ") + e.what(), mb::Critical, "Errore"); });
}

App::~App() {
    // Both hooks capture this object and the loop is only referenced, so they are cleared before
    // anything else is torn down.
    sys.loop.setIdleHook(nullptr);
    sys.loop.setErrorReporter(nullptr);
    // Windows may reach one another while they go: take them out of the registry first.
    auto forms = std::move(forms_);
    // With forms_ already emptied, a window being destroyed finds no entry for itself or the
    // others through the registry.
    forms.clear();
    unloaded_.clear();
}

std::string App::file(const std::string& name) const {
    // With no site folder the bare name is returned, and a trailing slash is not doubled: "/s/"
    // and "a" give "/s/a".
    if (sys.appPath.empty()) return name;
    return sys.appPath + (sys.appPath.back() == '/' ? "" : "/") + name;
}

std::shared_ptr<Database> App::DatabaseDelSito() {
    // Opening it durably switches its journal mode: a database start-up refused (a newer program's,
    // or one whose update failed) must be refused here too, before that.
    if (!sito_) {
        // A throw here leaves sito_ empty, so the next call tries the update and the opening
        // again.
        AggiornaSchema(file("Varcanto.mdb"));
        sito_ = Database::open(file("Varcanto.mdb"));
    }
    return sito_;
}

void App::collega(std::unique_ptr<StatoStazione> stato, std::unique_ptr<ImpostazioniVive> vive) {
    stato_ = std::move(stato);
    vive_ = std::move(vive);
}

StatoStazione& App::stato() {
    // Until collega has supplied it, every call throws.
    if (!stato_) throw std::logic_error("the station's status is shown nowhere");
    return *stato_;
}

ImpostazioniVive& App::vive() {
    if (!vive_) throw std::logic_error("the station reads no settings window");
    return *vive_;
}

bool App::SchedaInstallata() { return vive().ModoScheda(); }
std::uint16_t App::IndirizzoScheda() { return static_cast<std::uint16_t>(imp.IndirizzoScheda485); }
int App::PortaSeriale() { return imp.PortaSeriale; }

int App::MsgBox(const std::string& text, int style, const std::string& title) {
    NoYield::check();
    return sys.dialogs.msgBox(text, style, title.empty() ? "Varcanto" : title);
}

std::string App::InputBox(const std::string& prompt, const std::string& title, const std::string& initial) {
    NoYield::check();
    return sys.dialogs.inputBox(prompt, title.empty() ? "Varcanto" : title, initial);
}

void App::End(int code) { throw ProgramEnd{code}; }

void App::registerForm(const std::string& name, Factory make) { factories_[name] = std::move(make); }

std::vector<std::string> App::registeredForms() const {
    std::vector<std::string> names;
    for (const auto& [name, make] : factories_) names.push_back(name);
    return names;
}

Form& App::form(const std::string& name) {
    if (auto it = forms_.find(name); it != forms_.end()) return *it->second;
    auto f = factories_.find(name);
    if (f == factories_.end()) throw std::logic_error("window not registered: " + name);
    // The window is stored before onFormLoaded and load run, so a lookup by name during its
    // loading gets this instance and makes no second one.
    Form& made = *(forms_[name] = f->second(*this));
    if (onFormLoaded) onFormLoaded(made);
    made.load();
    return made;
}

bool App::isLoaded(const std::string& name) const { return forms_.count(name) != 0; }

void App::forEachForm(const std::function<void(Form&)>& f) {
    for (auto& [name, form] : forms_) f(*form);
}

void App::formUnloaded(Form& f) {
    auto it = forms_.find(f.name());
    // An unknown name, or another window now registered under it, leaves the registry untouched.
    if (it == forms_.end() || it->second.get() != &f) return;
    // The window may be running one of its own handlers: destroy it when the main loop is idle.
    unloaded_.push_back(std::move(it->second));
    forms_.erase(it);
}

void App::destroyUnloaded() { unloaded_.clear(); }

}  // namespace vc
