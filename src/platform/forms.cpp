/*
 * Implements the windows and their controls: property setters store a value only when it differs
 * and then call changed(), which hands the control to its form's notify. Every operator action
 * (click, key, choice, paste) goes through Control::operate, which runs it only when the control
 * is operable and wraps it in a Form::Action. That Action records the event loop's depth, so
 * Form::takesInput refuses operator input to the same window from deeper doEvents() calls until
 * the action returns. Timers register with the event loop when built and re-arm whenever their
 * interval or enabled state changes. ShowModal yields by running the loop until the form is hidden
 * or unloaded.
 */
#include "platform/forms.h"

#include <algorithm>

#include "platform/events.h"

namespace vc {

// For as long as an operator's action, or the window's load, runs the window's handlers: the
// window then takes only what comes at the depth where it began, or what stops it (takesInput).
class Form::Action {
public:
    // Only the outermost Action on a form records a depth; nested ones see actionDepth_ >= 0 and
    // leave it alone. Example: a click at depth 0 records 0, and a doEvents() inside its handler
    // runs at depth 1, where the form refuses input.
    explicit Action(Form& f) : f_(f), outer_(f.actionDepth_ < 0) {
        if (outer_) f_.actionDepth_ = f_.host_.loop().depth();
    }
    ~Action() {
        // Only the Action that recorded the depth clears it, so the window reopens when the
        // outermost action ends, not when a nested one does.
        if (outer_) f_.actionDepth_ = -1;
    }
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

private:
    Form& f_;
    bool outer_;
};

// ---- Control ----

Control::Control(Form& form, std::string name, Control* container, int index)
    : form_(form), name_(std::move(name)), container_(container), index_(index) {
    // The form's list holds a raw pointer, so the destructor must remove it; Form::remove also
    // drops a pending focus request for it.
    form_.add(this);
}

Control::~Control() { form_.remove(this); }

void Control::changed() { form_.notify(this); }

void Control::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // The hook runs before the notification; Timer uses it to re-arm itself with the loop.
    enabledChanged();
    changed();
}

void Control::setVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    changed();
}

bool Control::effectivelyEnabled() const {
    // A control counts as enabled only when it, every container above it, and the form are
    // enabled, and the form is loaded.
    for (const Control* c = this; c; c = c->container_)
        if (!c->enabled_) return false;
    return form_.Enabled() && form_.loaded();
}

bool Control::operable() const {
    return effectivelyEnabled() && effectivelyVisible() && form_.takesInput(stopsRun);
}

void Control::operate(const std::function<void()>& action) {
    // An action on a control that is not operable is dropped silently; none of the action's
    // handlers run.
    if (!operable()) return;
    const Form::Action running(form_);
    action();
}

bool Control::effectivelyVisible() const {
    for (const Control* c = this; c; c = c->container_) {
        if (!c->visible_) return false;
        // A control inside a TabControl is visible only while its page is the current tab.
        if (auto* tabs = dynamic_cast<const TabControl*>(c->container_); tabs && c->page != tabs->Tab()) return false;
    }
    return true;
}

void Control::SetFocus() {
    // Only records the request for the notified side to act on; the form clears it if the control
    // is removed.
    form_.focusWanted_ = this;
    changed();
}

void Captioned::setCaption(const std::string& c) {
    if (caption_ == c) return;
    caption_ = c;
    changed();
}

void Label::setBackColor(std::int32_t c) {
    if (back_ == c) return;
    back_ = c;
    changed();
}

void Label::setForeColor(std::int32_t c) {
    if (fore_ == c) return;
    fore_ = c;
    changed();
}

// ---- CommandButton ----

void CommandButton::setPicture(const std::string& p) {
    if (picture_ == p) return;
    picture_ = p;
    changed();
}

void CommandButton::click() {
    if (Click) operate(Click);
}

// ---- TextBox ----

namespace {
// The bytes of the UTF-8 character that starts at 'i'.
std::size_t charBytes(const std::string& s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length: under 0x80 one byte, under 0xE0 two, under 0xF0 three,
    // otherwise four. For example, 0xC3 gives 2. The min keeps a sequence cut short at the end
    // from reaching past the string.
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    return std::min(n, s.size() - i);
}

// Splits UTF-8 text into its characters (each a UTF-8 sequence).
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); i += charBytes(s, i)) out.push_back(s.substr(i, charBytes(s, i)));
    return out;
}

int length(const std::string& s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size(); i += charBytes(s, i)) ++n;
    return n;
}

// Where character 'n' starts; the end of the text past its last one.
std::size_t offsetOf(const std::string& s, int n) {
    std::size_t i = 0;
    // A count beyond the last character stops at s.size(), so callers may pass a position past the
    // end.
    for (; n > 0 && i < s.size(); --n) i += charBytes(s, i);
    return i;
}

// What a single-line box takes of a pasted text: its first line.
std::string firstLine(const std::string& s) { return s.substr(0, s.find_first_of("\r\n")); }
}  // namespace

void TextBox::setText(const std::string& t) {
    // The selection always resets to the start. Listeners are notified when either the text or the
    // selection changed, but Change fires only when the text itself differs.
    const bool other = text_ != t, moved = anchor_ != 0 || caret_ != 0;
    text_ = t;
    anchor_ = caret_ = 0;
    if (other || moved) changed();
    if (other && Change) Change();
}

void TextBox::setLocked(bool l) {
    if (locked_ == l) return;
    locked_ = l;
    changed();
}

void TextBox::selectRange(int anchor, int caret) {
    const int n = length(text_);
    // Both ends are clamped to 0..length. For example, a caret of -1 becomes 0, so moving left
    // from the start changes nothing.
    anchor = std::clamp(anchor, 0, n);
    caret = std::clamp(caret, 0, n);
    if (anchor == anchor_ && caret == caret_) return;
    anchor_ = anchor;
    caret_ = caret;
    changed();
}

void TextBox::setSelStart(int s) { selectRange(s, s); }

void TextBox::setSelLength(int n) { selectRange(SelStart(), SelStart() + std::max(n, 0)); }

std::string TextBox::SelText() const {
    const std::size_t from = offsetOf(text_, SelStart());
    return text_.substr(from, offsetOf(text_, SelStart() + SelLength()) - from);
}

void TextBox::setSelText(const std::string& with) {
    const int start = SelStart();
    const std::size_t from = offsetOf(text_, start);
    const std::size_t to = offsetOf(text_, start + SelLength());
    // Offsets are in characters. Example: with "abcd", SelStart 1 and SelLength 2 give bytes 1..3,
    // so "X" yields "aXd" with the caret at 2.
    std::string t = text_.substr(0, from) + with + text_.substr(to);
    const int after = start + length(with);
    const bool other = t != text_;
    // Skips the notification when neither the text nor the caret would change.
    if (!other && anchor_ == after && caret_ == after) return;
    text_ = std::move(t);
    anchor_ = caret_ = after;
    changed();
    if (other && Change) Change();
}

void TextBox::type(const std::string& utf8) {
    operate([&] {
        for (const auto& ch : characters(utf8)) {
            int code = static_cast<unsigned char>(ch[0]);
            if (ch.size() > 1) code = 0x100;  // a non-ASCII character: passed on as typed
            if (KeyPress) KeyPress(code);
            // After KeyPress has seen the code, a 0, a Return or a locked box inserts nothing.
            if (code == 0 || code == key::Return || locked_) continue;
            if (code == key::Backspace) {
                // With no selection, Backspace first selects the character before the caret. At
                // the start that selection is empty, so nothing is deleted.
                if (SelLength() == 0) selectRange(caret_, caret_ - 1);
                setSelText("");
                continue;
            }
            // Typing over a selection frees its room first.
            if (MaxLength > 0 && length(text_) - SelLength() >= MaxLength) continue;
            setSelText(code == 0x100 ? ch : std::string(1, static_cast<char>(code)));
        }
    });
}

void TextBox::retype(const std::string& utf8) {
    // Replaces the whole text the way an operator would, so KeyPress and Change fire as for real
    // typing.
    if (!editable()) return;
    operate([&] {
        selectAll();
        keyDown(key::Delete, 0);
        type(utf8);
    });
}

void TextBox::keyDown(int keyCode, int shift) {
    operate([&] {
        const bool extend = (shift & key::ShiftMask) != 0;
        auto moveTo = [&](int to) { selectRange(extend ? anchor_ : to, to); };
        switch (keyCode) {
            case key::Home: return moveTo(0);
            case key::End: return moveTo(length(text_));
            // Without Shift, an arrow first drops the selection at its own side.
            case key::Left: return moveTo(extend || SelLength() == 0 ? caret_ - 1 : SelStart());
            case key::Right: return moveTo(extend || SelLength() == 0 ? caret_ + 1 : SelStart() + SelLength());
            case key::Delete:
                if (locked_) return;
                if (SelLength() == 0) selectRange(caret_, caret_ + 1);
                return setSelText("");
            default: return;
        }
    });
}

void TextBox::selectAll() {
    operate([this] { selectRange(0, length(text_)); });
}

void TextBox::select(int anchor, int caret) {
    operate([&] { selectRange(anchor, caret); });
}

void TextBox::paste(const std::string& utf8) {
    if (!editable()) return;
    const auto chars = characters(firstLine(utf8));
    std::size_t fits = chars.size();
    // The room is MaxLength minus what stays after the selection is replaced. Example: MaxLength
    // 10, eight characters, one selected: 3 fit.
    if (MaxLength > 0) fits = std::min(fits, static_cast<std::size_t>(std::max(0, MaxLength - length(text_) + SelLength())));
    if (fits == 0) return;
    std::string with;
    for (std::size_t i = 0; i < fits; ++i) with += chars[i];
    operate([&] { setSelText(with); });
}

std::string TextBox::cut() {
    // A box with a PasswordChar gives nothing to cut and keeps its text.
    if (!editable() || !PasswordChar.empty()) return "";
    std::string t;
    operate([&] {
        t = SelText();
        setSelText("");
    });
    return t;
}

void TextBox::leave() {
    if (LostFocus) operate(LostFocus);
}

// ---- CheckBox, OptionButton ----

void CheckBox::setValue(int v) {
    if (value_ == v) return;
    value_ = v;
    changed();
    // Click fires on every change of value, including one made by code.
    if (Click) Click();
}

void CheckBox::click() {
    operate([this] { setValue(value_ == 1 ? 0 : 1); });
}

void OptionButton::setValue(bool v) {
    if (value_ == v) return;
    value_ = v;
    changed();
    if (!v) return;
    // Turning one option on turns off the others in the same container; each of those stops at the
    // !v return, so only this one fires Click.
    for (Control* c : form().controls()) {
        auto* other = dynamic_cast<OptionButton*>(c);
        if (other && other != this && other->container() == container()) other->setValue(false);
    }
    if (Click) Click();
}

void OptionButton::click() {
    operate([this] { setValue(true); });
}

// ---- Shape, ComboBox, ProgressBar ----

void Shape::setFillColor(std::int32_t c) {
    if (fill_ == c) return;
    fill_ = c;
    changed();
}

void ComboBox::AddItem(const std::string& item) {
    items_.push_back(item);
    changed();
}

void ComboBox::Clear() {
    items_.clear();
    index_ = -1;
    changed();
}

void ComboBox::setListIndex(int i) {
    // -1 clears the choice; out-of-range or unchanged indexes are ignored without notifying.
    if (i < -1 || i >= ListCount() || i == index_) return;
    index_ = i;
    changed();
    if (Click) Click();
}

void ComboBox::setText(const std::string& t) {
    for (int i = 0; i < ListCount(); ++i)
        if (items_[static_cast<std::size_t>(i)] == t) return setListIndex(i);
    index_ = -1;
    text_ = t;
    changed();
}

void ComboBox::choose(int i) {
    operate([this, i] { setListIndex(i); });
}

void ComboBox::retype(const std::string& utf8) {
    // Nothing happens when the free text is already this.
    if (!editable || (index_ < 0 && text_ == utf8)) return;
    operate([&] {
        index_ = -1;
        text_ = utf8;
        changed();
    });
}

void ProgressBar::setValue(int v) {
    // The value is clamped to Min..Max before comparing.
    v = std::clamp(v, Min, Max);
    if (value_ == v) return;
    value_ = v;
    changed();
}

void TabControl::setTab(int t) {
    if (t == tab_ || t < 0 || t >= static_cast<int>(TabCaptions.size())) return;
    tab_ = t;
    changed();
    if (Click) Click();
}

void TabControl::choose(int t) {
    operate([this, t] { setTab(t); });
}

// ---- Timer ----

Timer::Timer(Form& form, std::string name, int interval) : Control(form, std::move(name)), interval_(interval) {
    // Arming after registering sets the first tick at one interval from now.
    form.host().loop().addTimer(this);
    form.host().loop().armTimer(this);
}

Timer::~Timer() { form().host().loop().removeTimer(this); }

void Timer::setInterval(int ms) {
    // An interval of 0 is never ticked, because the loop only fires timers whose interval is above
    // 0.
    ms = std::clamp(ms, 0, 65535);
    if (interval_ == ms) return;
    interval_ = ms;
    form().host().loop().armTimer(this);
    changed();
}

// Enabling or disabling restarts the countdown, so a re-enabled timer waits a full interval.
void Timer::enabledChanged() { form().host().loop().armTimer(this); }

void Timer::fire() {
    if (TimerEvent) TimerEvent();
}

// ---- Form ----

Form::Form(FormHost& host, std::string name) : host_(host), name_(std::move(name)) {}

Form::~Form() = default;

void Form::remove(Control* c) {
    std::erase(controls_, c);
    if (focusWanted_ == c) focusWanted_ = nullptr;
}

void Form::setCaption(const std::string& c) {
    if (caption_ == c) return;
    caption_ = c;
    notify(nullptr);
}

void Form::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    notify(nullptr);
}

Control* Form::control(const std::string& n, int index) const {
    for (Control* c : controls_)
        if (c->name() == n && c->index() == index) return c;
    return nullptr;
}

void Form::load() {
    // loaded_ is set before Form_Load, so the controls count as enabled during the load, which
    // runs as an Action.
    loaded_ = true;
    const Action loading(*this);
    Form_Load();
}

void Form::Show() {
    if (!loaded_) return;
    const bool wasVisible = visible_;
    visible_ = true;
    modal_ = false;
    notify(nullptr);
    // Form_Activate runs only when the form was hidden before.
    if (!wasVisible) Form_Activate();
}

void Form::ShowModal() {
    if (!loaded_) return;
    visible_ = true;
    modal_ = true;
    notify(nullptr);
    Form_Activate();
    // Yields: other handlers run until this form is hidden or unloaded, and the form's own state
    // may change meanwhile.
    host_.loop().runUntil([this] { return !loaded_ || !visible_; });
    modal_ = false;
}

void Form::Hide() {
    if (!visible_) return;
    visible_ = false;
    notify(nullptr);
}

void Form::Unload() {
    if (!loaded_) return;
    // Form_Unload runs while the form is still loaded and visible; the host learns of the unload
    // last.
    Form_Unload();
    visible_ = false;
    loaded_ = false;
    notify(nullptr);
    host_.formUnloaded(*this);
}

bool Form::takesInput(bool stop) const {
    // Input is taken when no action is running on the form, when it stops the running one, or at
    // the depth where that action began.
    return loaded_ && enabled_ && visible_ && (actionDepth_ < 0 || stop || host_.loop().depth() == actionDepth_);
}

void Form::keyDown(int keyCode, int shift) {
    if (!takesInput()) return;
    const Action running(*this);
    Form_KeyDown(keyCode, shift);
}

void Form::keyPress(int keyAscii) {
    if (!takesInput()) return;
    const Action running(*this);
    Form_KeyPress(keyAscii);
}

void Form::close() {
    // Closing passes closeStopsRun, so it may reach a form whose action is still running at a
    // shallower depth.
    if (!takesInput(closeStopsRun)) return;
    const Action running(*this);
    Form_QueryClose();
}

}  // namespace vc
