/*
 * Implements the fakes and the Station fixture declared alongside. The clock's wall time is its
 * start moment plus the fake milliseconds counted since the last set(). The scripted boxes check
 * each shown box against a queue of expected ones. The serial line hands back bytes only once the
 * fake clock reaches their arrival time. Station builds a site folder in a temporary directory,
 * then an App wired to its fakes; restart() and restartAlone() drop the App and build a new one on
 * the same site and fakes, so only what reached the files carries over.
 */
#include "support/fakes.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ctime>

#include "app/register_forms.h"
#include "common/site_folder.h"
#include "core/access/avvio.h"
#include "core/settings/settings_file.h"
#include "platform/database.h"

namespace vc::test {

DateTime FakeClock::now() const {
    std::tm t{};
    t.tm_year = start_.year - 1900;
    t.tm_mon = start_.month - 1;
    t.tm_mday = start_.day;
    t.tm_hour = start_.hour;
    t.tm_min = start_.minute;
    t.tm_sec = start_.second;
    // Only milliseconds since the last set() count: start 09:00:00 with ms_ 12500 and wallOffset_
    // 0 gives 09:00:12. timegm and gmtime_r work in UTC, so minutes, days and months roll over
    // with no local time zone involved.
    std::time_t tt = timegm(&t) + static_cast<std::time_t>((ms_ - wallOffset_) / 1000);
    std::tm o{};
    gmtime_r(&tt, &o);
    return DateTime{o.tm_year + 1900, o.tm_mon + 1, o.tm_mday, o.tm_hour, o.tm_min, o.tm_sec};
}

double FakeClock::secondsSinceMidnight() const {
    const DateTime t = now();
    // Adds back the part of a second that now() drops: with 12500 ms elapsed, now() gives second
    // 12 and the remainder 500 adds 0.5.
    return t.hour * 3600.0 + t.minute * 60.0 + t.second + static_cast<double>((ms_ - wallOffset_) % 1000) / 1000.0;
}

void ScriptedDialogs::expectMsg(std::string text, int style, std::string title, int answer) {
    script_.push_back(Box{std::move(text), style, std::move(title), answer, "", false});
}

// A box expected this way is always answered OK.
void ScriptedDialogs::expectMsgStartingWith(std::string text, int style, std::string title) {
    Box box{std::move(text), style, std::move(title), mb::OK, "", false};
    box.prefix = true;
    script_.push_back(box);
}

void ScriptedDialogs::expectInput(std::string prompt, std::string title, std::string answer) {
    script_.push_back(Box{std::move(prompt), 0, std::move(title), mb::OK, std::move(answer), true});
}

int ScriptedDialogs::msgBox(const std::string& text, int style, const std::string& title) {
    Box box{text, style, title, mb::OK, "", false};
    shown.push_back(box);
    if (onShow) onShow(box);
    // Unscripted boxes are still recorded in shown and passed to onShow, but they neither check
    // nor consume the script.
    if (unscripted) return mb::OK;
    // A message box shown while an input box is next in the script is unexpected; the script is
    // left as it is, so the Station destructor's check fails too.
    if (script_.empty() || script_.front().isInput) {
        ADD_FAILURE() << "unexpected message box [" << title << "] " << text;
        return mb::OK;
    }
    Box want = script_.front();
    script_.pop_front();
    // rfind from position 0 can only match at the start, so it returns 0 exactly when text begins
    // with want.text.
    if (want.prefix)
        EXPECT_EQ(text.rfind(want.text, 0), 0u) << "expected a text beginning with: " << want.text << "\ngot: " << text;
    else
        EXPECT_EQ(want.text, text);
    EXPECT_EQ(want.style, style) << "style of: " << text;
    EXPECT_EQ(want.title, title) << "title of: " << text;
    return want.answer;
}

std::string ScriptedDialogs::inputBox(const std::string& prompt, const std::string& title, const std::string&) {
    Box box{prompt, 0, title, mb::OK, "", true};
    shown.push_back(box);
    if (onShow) onShow(box);
    if (unscripted) return "";
    // A message box scripted next makes this input box unexpected, and the script is left
    // untouched.
    if (script_.empty() || !script_.front().isInput) {
        ADD_FAILURE() << "unexpected input box [" << title << "] " << prompt;
        return "";
    }
    Box want = script_.front();
    script_.pop_front();
    EXPECT_EQ(want.text, prompt);
    EXPECT_EQ(want.title, title);
    return want.input;
}

void FakeSerialLine::open(int port) {
    // Only ports listed in openable open; any other throws and leaves the line closed or on its
    // previous port.
    if (!openable.count(port)) throw std::runtime_error("no such port");
    open_ = true;
    port_ = port;
}

std::string FakeSerialLine::readAvailable() {
    std::string out;
    const auto now = clock_.monotonicMs();
    // Takes every piece whose arrival time has come, in the order delivered rather than by time;
    // pieces still on their way stay queued.
    std::erase_if(incoming_, [&](const auto& piece) {
        if (piece.first > now) return false;
        out += piece.second;
        return true;
    });
    return out;
}

void FakeSerialLine::write(const std::string& bytes) {
    writes.push_back(bytes);
    if (onWrite) onWrite(bytes);
}

std::vector<std::string> FakeSerialLine::takeTexts() {
    std::vector<std::string> texts;
    // Each recorded write goes through commandText, so a frame shorter than three bytes yields an
    // empty text.
    for (const auto& w : writes) texts.push_back(commandText(w));
    writes.clear();
    return texts;
}

std::optional<std::int64_t> FakeSerialLine::nextArrival() const {
    std::optional<std::int64_t> first;
    // Pieces already due count too, so the result may lie in the past until readAvailable() takes
    // them.
    for (const auto& piece : incoming_)
        if (!first || piece.first < *first) first = piece.first;
    return first;
}

void FakeSerialLine::deliver(std::string bytes, std::int64_t afterMs) {
    // The arrival time is absolute on the fake clock: delivering with 50 at 1000 ms makes the
    // bytes readable from 1050 ms.
    incoming_.emplace_back(clock_.monotonicMs() + afterMs, std::move(bytes));
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varcanto-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so tmpl then holds the name of the folder
    // it created.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string utf16le(const std::string& latin1) {
    std::string out = "\xFF\xFE";
    // Each byte is followed by a zero byte: 'A' becomes 41 00 and 0xE9 becomes E9 00.
    for (char c : latin1) out += std::string{c, '\0'};
    return out;
}

Station::Station(const std::function<Screen(EventLoop&)>& screen) {
    makeSiteFolder(VARCANTO_SITE_TEMPLATE, site.path());
    // A modal window nobody answers fails the test instead of hanging it.
    loop.setIdleLimit(2000);
    if (screen) screen_ = screen(loop);
    app_ = makeApp();
}

std::unique_ptr<App> Station::makeApp() {
    // A screen's own dialogs and renderer take the place of the scripted dialogs and captured
    // reports when the screen supplies them.
    Dialogs& boxes = screen_.dialogs ? *screen_.dialogs : dialogs;
    ReportRenderer* renderer = screen_.reports ? screen_.reports.get() : &reports;
    auto app = std::make_unique<App>(Services{clock, loop, boxes, serial, ports, site.path(), renderer});
    registerForms(*app);
    return app;
}

Station::~Station() {
    // The App goes first, so boxes it shows while shutting down are checked before asking whether
    // the script was used up.
    app_.reset();
    EXPECT_TRUE(dialogs.allAnswered()) << "a scripted box was never shown";
}

void Station::setting(const std::string& key, const std::string& value) {
    // ASSERT_TRUE returns only from this function on failure; the calling test goes on.
    ASSERT_TRUE(ScriviImpostazione(site.file("Accessi.ini"), key, value));
}

void Station::removeSetting(const std::string& key) {
    std::ifstream in(site.file("Accessi.ini"), std::ios::binary);
    std::string kept, line;
    // Drops every line beginning with key followed by '=', wherever it is; the match is exact, so
    // case and spaces matter, and the kept lines are written back ending in "\n".
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) != 0) kept += line + "\n";
    in.close();
    std::ofstream(site.file("Accessi.ini"), std::ios::binary | std::ios::trunc) << kept;
}

// Opens the database afresh for each statement.
void Station::sql(const std::string& statement) { Database::open(site.file("Varcanto.mdb"))->execute(statement); }

Form& Station::start() {
    Form& main = app_->form("FrmMain");
    main.Show();
    return main;
}

Form& Station::restart() {
    // The old App is destroyed before the new one is built, so the two never exist at once.
    app_.reset();
    app_ = makeApp();
    return start();
}

void Station::startAlone() {
    auto status = std::make_unique<FakeStatus>();
    auto live = std::make_unique<FakeLiveSettings>();
    // The raw pointers are taken before ownership moves into the App; they stay valid only while
    // this App lives.
    status_ = status.get();
    live_ = live.get();
    app_->collega(std::move(status), std::move(live));
    // Settings are read after the fakes are attached and before the port is opened, because the
    // port number comes from them.
    LeggiImpostazioni(site.file("Accessi.ini"), app_->imp, true);
    serial.open(app_->imp.PortaSeriale);
    AvviaSulDatabase(*app_);
}

void Station::restartAlone() {
    app_.reset();
    app_ = makeApp();
    startAlone();
}

}  // namespace vc::test
