// The feedback form and its template.
#include "screens/feed_back_script.h"
#include "screens/popup_frame.h"

#include "platform/core/engine.h"
#include "platform/core/focus.h"
#include "platform/core/i18n.h"
#include "platform/core/json.h"
#include "platform/core/tween.h"
#include "platform/media/resources.h"
#include "state/gs.h"

using namespace platform;

namespace {

// Builds a modal form with three text fields and runs it from its opening slide to its removal.
// BuildFeedBackForm creates the objects and stores pointers to them in the component; start then
// fades the backdrop in and slides the panel to the centre. Sending checks that no field is empty,
// passes the texts to GS as JSON and goes on into the same closing path as the close button. That
// path is guarded by closing_ and destroys the object when its fade ends.
const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
const Color kHint = Color::rgba8(0x8a, 0x86, 0x7e);
constexpr float kPanelW = 760, kPanelH = 560;
// Where the panel waits before the opening move brings it to the centre.
constexpr float kStartY = -500;

// Builds one labelled input: the label above, then the box with its text and placeholder as
// children. y is the centre of the box and the label is centred 14 above its top edge, so the
// e-mail field at 150 with height 52 has its label at 150 + 26 + 14 = 190.
InputField& addField(Object& parent, const std::string& name, Msg label, Msg hint, float y,
                     float height, size_t limit, bool multiline) {
    addText(parent, name + "Label", label, {.size = 18, .bold = true, .color = kCharcoal},
            {-250, y + height / 2 + 14}, {180, 24})
        .shrinkToFit = true;
    Object& o = parent.createChild(name);
    o.setSize(660, height);
    o.setLocalPosition(0, y);
    auto& bg = o.addComponent<ImageView>(resources().sprite("UI/panel"), Color::rgba8(0xe9, 0xe4, 0xd8));
    bg.sliceBorder = 24;
    auto& f = o.addComponent<InputField>();
    f.characterLimit = limit;
    // Only a multiline field wraps, at 630 inside its 636-wide text box; a one-line field has wrap
    // width 0 and shrinks its text to fit instead.
    TextStyle style{.size = 20, .color = kCharcoal, .wrapWidth = multiline ? 630.f : 0.f};
    f.textView = &addText(o, "Text", "", style, {0, 0}, {636, height - 12});
    if (multiline) f.textView->verticalAlign = 0;
    else f.textView->shrinkToFit = true;
    TextStyle hs = style;
    hs.color = kHint;
    f.placeholder = &addText(o, "Placeholder", hint, hs, {0, 0}, {636, height - 12});
    if (multiline) f.placeholder->verticalAlign = 0;
    return f;
}

}  // namespace

FeedBackScript* FeedBackScript::Inst = nullptr;

FeedBackScript::FeedBackScript() = default;

FeedBackScript::~FeedBackScript() = default;

void FeedBackScript::start() {
    tweenValue(object(), 0, 1, 0.4).onUpdate([this](float v) { ValueUpdateAlphaBG(v); });
    if (popup) tweenMoveLocalY(*popup, 0, 0.5).setEase(Ease::OutBack);
}

void FeedBackScript::onSendMessage() {
    // With a field or GS missing the call ends before anything is read, and the form stays open.
    if (!email || !subject || !message || !GS::Inst) return;
    if (email->text().empty() || subject->text().empty() || message->text().empty()) {
        GS::Inst->ShowToastMsg(tr("Please fill all required fields!"), 2);
        return;
    }
    // Exactly as typed: no trimming and no check of the address form.
    Json form = Json::object();
    form["email"] = email->text();
    form["subject"] = subject->text();
    form["message"] = message->text();
    GS::Inst->onFeedbackFormSubmission(std::move(form));
    onClosePopup();
}

void FeedBackScript::onClosePopup() {
    // A second click during the closing move would otherwise start both tweens again and lead to a
    // second close.
    if (closing_) return;
    closing_ = true;
    if (popup) tweenMoveLocalY(*popup, -500, 0.3).setEase(Ease::InBack);
    // The fade waits 0.3 s, until the panel has moved out, and then takes 0.4 s, so the object
    // goes about 0.7 s after the call. close hangs on the fade because the fade finishes last.
    tweenValue(object(), 1, 0, 0.4).setDelay(0.3).onUpdate([this](float v) { ValueUpdateAlphaBG(v); }).onComplete([this] {
        close();
    });
}

void FeedBackScript::close() { destroy(gameObject()); }

Json FeedBackScript::stateJson() const {
    return {{"open", true},
            {"closing", closing_},
            {"email", email ? email->text() : ""},
            {"subject", subject ? subject->text() : ""},
            {"message", message ? message->text() : ""}};
}

Object& BuildFeedBackForm(Object& parent) {
    Object& o = parent.createChild("FeedBackScript");
    auto& fade = addModalBackdrop(o);
    auto& form = o.addComponent<FeedBackScript>();
    form.BlurBG = &fade;

    Object& panel = addPopupPanel(o, "popup", {kPanelW, kPanelH});
    // Set before start runs, because the opening tween moves the panel from wherever it is to 0.
    panel.setLocalPosition(0, kStartY);
    form.popup = &panel;

    Object& bar = *addTitleBar(panel, N_("Feedback"), {.textWidth = 500}).object().parent();
    // The click handlers hold this Ref and test it before use, so a click that outlives the form
    // does nothing.
    Ref<FeedBackScript> ref(&form);
    auto& close = addButton(bar, "Close", "close", resources().sprite("UI/icon_close"), {kPanelW / 2 - 44, 0}, {52, 52});
    close.onClick.push_back([ref] {
        if (ref) ref->onClosePopup();
    });

    form.email =
        &addField(panel, "email", N_("E-mail"), N_("you@example.com"), 150, 52, 254, false);
    form.subject =
        &addField(panel, "subject", N_("Subject"), N_("What is it about?"), 60, 52, 200, false);
    form.message = &addField(panel, "message", N_("Message"),
                             N_("Tell us what you think of the game"), -105, 170, 4000, true);
    // Enter in a one-line field goes on to the next one, as Tab does.
    auto onTo = [](InputField* next) {
        return [next = Ref<InputField>(next)](const std::string&) {
            if (!next) return;
            if (Engine* e = next->object().engine())
                e->input().focusManager().setFocus(&next->object());
        };
    };
    form.email->onSubmit.push_back(onTo(form.subject));
    form.subject->onSubmit.push_back(onTo(form.message));

    auto& send =
        addButton(panel, "Send", "send", resources().sprite("UI/button_primary"), {0, -235},
                  {240, 62}, N_("Send"), {.size = 26, .bold = true, .color = kCharcoal}, 24);
    send.onClick.push_back([ref] {
        if (ref) ref->onSendMessage();
    });
    return o;
}
