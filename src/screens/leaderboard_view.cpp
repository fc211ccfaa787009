// The leaderboard view and the sign-in prompt: built in code, opened and closed with the pop-up
// motion of the app (grow 0.4 s ease-out-back with a 0.2 s fade in; fade 0.4 s with a 0.2 s
// ease-in-back shrink out).
#include "screens/leaderboard_view.h"
#include "screens/popup_frame.h"

#include "platform/core/engine.h"
#include "platform/core/focus.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/core/web_request.h"
#include "platform/media/resources.h"
#include "state/gs.h"

using namespace platform;

namespace {

// Builds two pop-ups and runs them: a table of top scores with the player's own line below, and a
// form that asks for a name. Both builders use the same frame, hand their widgets to a component
// and hook the buttons to it, so a button and the back key end in the same method. For the table,
// a coroutine waits for the answer and leaves it in `data` and `status`, and one refill method
// turns those two into what is seen. Each component sets a flag on its first close or answer, and
// later ones do nothing.
const Color kGold = Color::rgba8(0xe8, 0xb6, 0x4c);
const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
const Color kMuted = Color::rgba8(0x6b, 0x6b, 0x6b);
// The ranks of the first three: a gold dark enough to read on the pale rows.
const Color kBronze = Color::rgba8(0x7a, 0x56, 0x10);

// Grouping and style come from the global state; without it the plain digits are shown, so 12500
// reads "12500".
std::string keysText(int64_t n) {
    return GS::Inst ? GS::Inst->FormatNumber(n) : std::to_string(n);
}

// The back key, for a pop-up whose panel is on top.
bool backPressed(const Component& c, const Object* panel) {
    // A missing engine or panel counts as not pressed, so update() can ask on each frame without
    // tests of its own.
    Engine* e = c.object().engine();
    return e && panel && e->input().focusManager().backPressedFor(*panel);
}

// Backdrop, panel with a title bar, and a close button when a command is given.
Object& buildFrame(Object& o, FadeGroup*& fadeOut, Object*& panelOut, Vec2 size, Msg title) {
    // Both out parameters are references to pointers, so the caller's own variables are set here.
    // The view passes two members; the prompt passes a local for the fade and a member for the
    // panel.
    fadeOut = &addModalBackdrop(o);
    Object& panel = addPopupPanel(o, "Panel", size);
    // Built small so that the opening motion has something to grow from; a caller has to run
    // openMotion() afterwards.
    panel.setLocalScale(0.6f);
    panelOut = &panel;
    addTitleBar(panel, title, {.height = 66, .textSize = 34, .textWidth = size.x - 140});
    return panel;
}

// The frame's panel grows and its backdrop fades in, both owned by the panel.
void openMotion(Object& panel, FadeGroup& fade) {
    openPopup(panel, {&panel, nullptr, alphaOf(&fade)});
}

// The frame fades and shrinks, then the whole of `root` goes.
void closeMotion(Object& root, Object& panel, FadeGroup& fade) {
    // The callback runs when the motion ends, and `root` may have been destroyed by then, so it
    // holds a Ref and tests it instead of keeping the plain reference.
    closePopup(root, {&panel, nullptr, alphaOf(&fade)}, [o = Ref<Object>(&root)] {
        if (o) destroy(o.get());
    });
}

}  // namespace

// ---------------- leaderboard view ----------------

LeaderboardView* LeaderboardView::Inst = nullptr;

LeaderboardView::LeaderboardView() = default;
LeaderboardView::~LeaderboardView() = default;

void LeaderboardView::start() {
    // The builder sets both pointers only after adding the component, so the motion cannot begin
    // in the constructor.
    if (panel && fade) openMotion(*panel, *fade);
}

void LeaderboardView::update() {
    // The flag is tested first, so a closing view no longer asks the focus manager about the back
    // key.
    if (!closing_ && backPressed(*this, panel)) onCloseScreen();
}

void LeaderboardView::Load(HttpClient& client, HttpRequest request) {
    // Status and text are set before the coroutine starts, so they cannot overwrite what Fetch()
    // writes at its end. Fetch() keeps only a reference to the client, which must stay alive while
    // the request runs.
    status = "loading";
    if (statusText) statusText->text = tr("Loading the leaderboard...");
    startCoroutine(Fetch(client, std::move(request)), "Fetch");
}

// The request is taken by value because the coroutine goes on after Load() has returned; its
// parameter then lives in the coroutine's own frame.
Sequence LeaderboardView::Fetch(HttpClient& client, HttpRequest request) {
    HttpResponse r = co_await WebRequest(client, std::move(request));
    std::string err;
    if (auto top = GamesService::parseTop(r, &err)) {
        Show(std::move(*top));
        co_return;
    }
    // Reached only when parseTop() gave no result. `data` is left as it was, but fill() shows rows
    // only for the status "shown", so an older answer does not appear beside the error.
    status = "failed";
    error = err;
    logWarn("leaderboard: cannot load the top players: {}", err);
    fill();
}

void LeaderboardView::Show(GamesTop top) {
    // Both fields have to be set before fill(), which reads nothing but the stored state.
    data = std::move(top);
    status = "shown";
    fill();
}

void LeaderboardView::fill() {
    if (statusText) {
        // Failure is tested first, since `data` may well be empty then too and would otherwise
        // read as "no scores yet". With players to show the text is empty, and the line below
        // hides its object.
        statusText->text = status == "failed" ? tr("The leaderboard cannot be shown now.") +
                                                    std::string("\n") + error
                           : data.top.empty() ? tr("No scores yet. Play a game to be the first!")
                                              : "";
        statusText->object().setActive(!statusText->text.empty());
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        Object* row = rows[i];
        // With three entries, rows 0 to 2 are shown and 3 to 9 hidden; entries beyond the last row
        // are ignored.
        bool on = status == "shown" && i < data.top.size();
        row->setActive(on);
        if (!on) continue;
        const GamesTopEntry& e = data.top[i];
        // An empty own id matches nobody, so a user without an id is not confused with an entry
        // whose id is empty.
        bool mine = !ownPlayerId.empty() && e.playerId == ownPlayerId;
        // The children are found by the names OpenLeaderboardView() gives them, so a rename there
        // must be made here too.
        if (auto* t = row->find("Rank")->getComponent<TextView>()) {
            t->text = formatInteger(e.rank);
            // The first three in bronze, on the pale rows; charcoal on the user's gold one.
            t->color = !mine && i < 3 ? kBronze : kCharcoal;
        }
        // The namespace is spelled out because a plain fill() would find this class's own method.
        if (auto* t = row->find("Name")->getComponent<TextView>())
            t->text = mine ? platform::fill(tr("{name}  (you)"), {{"name", e.name}}) : e.name;
        if (auto* t = row->find("Keys")->getComponent<TextView>()) t->text = keysText(e.score);
        row->find("Glow")->setActive(mine);
    }
    if (meRow) {
        bool on = status == "shown";
        meRow->setActive(on);
        if (on) {
            auto* rank = meRow->find("Rank")->getComponent<TextView>();
            auto* keys = meRow->find("Keys")->getComponent<TextView>();
            // The user's standing comes apart from the list, so it can show a rank below the last
            // row. A user without one keeps the line, with a dash for the rank.
            if (data.me) {
                rank->text =
                    platform::fill(tr("#{rank}"), {{"rank", formatInteger(data.me->rank)}});
                keys->text = keysText(data.me->score);
            } else {
                rank->text = "-";
                keys->text = tr("no score yet");
            }
        }
    }
}

void LeaderboardView::onCloseScreen() {
    if (closing_) return;
    closing_ = true;
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // With no widgets to animate, the view goes at once.
    if (!panel || !fade) {
        destroy(gameObject());
        return;
    }
    closeMotion(object(), *panel, *fade);
}

Json LeaderboardView::stateJson() const {
    Json top = Json::array();
    // Lists the whole answer, including entries that have no row on the screen.
    for (auto& e : data.top)
        top.push_back(
            {{"rank", e.rank}, {"playerId", e.playerId}, {"name", e.name}, {"score", e.score}});
    Json me = data.me ? Json{{"rank", data.me->rank}, {"score", data.me->score}} : Json();
    return {{"leaderBoardID", leaderBoardID},
            {"status", status},
            {"error", error},
            {"top", top},
            {"me", me},
            {"closing", closing_}};
}

// Only builds: the rows and the user's line start hidden and the status text empty, so the caller
// must follow with Load() or Show().
LeaderboardView& OpenLeaderboardView(Object& parent, const std::string& leaderBoardID,
                                     const std::string& ownPlayerId) {
    Object& o = parent.createChild("LeaderboardView");
    auto& view = o.addComponent<LeaderboardView>();
    view.leaderBoardID = leaderBoardID;
    view.ownPlayerId = ownPlayerId;
    const Vec2 size{800, 620};
    Object& panel = buildFrame(o, view.fade, view.panel, size, N_("Leaderboard"));
    Ref<LeaderboardView> ref(&view);
    // The centre is 33 below the panel's top edge, half the title bar's height of 66, which puts
    // the button midway up the bar.
    auto& close = addButton(panel, "CloseButton", "close", resources().sprite("UI/icon_close"),
                            {size.x / 2 - 44, size.y / 2 - 33}, {56, 56});
    close.onClick.push_back([ref] {
        if (ref) ref->onCloseScreen();
    });

    // Column heads, then the rows (rank, name, keys), then the user's own standing.
    Object& head = panel.createChild("Heads");
    head.setLocalPosition(0, 222);
    head.setSize(700, 32);
    addText(head, "Rank", N_("RANK"),
            {.size = 16, .bold = true, .color = kMuted, .align = kAlignCentre}, {-300, 0}, {80, 28})
        .shrinkToFit = true;
    addText(head, "Name", N_("PLAYER"), {.size = 16, .bold = true, .color = kMuted}, {-50, 0},
            {380, 28})
        .shrinkToFit = true;
    addText(head, "Keys", N_("KEYS"),
            {.size = 16, .bold = true, .color = kMuted, .align = kAlignRight}, {280, 0}, {120, 28})
        .shrinkToFit = true;
    for (int i = 0; i < LeaderboardView::kRows; ++i) {
        Object& row = panel.createChild("Row" + std::to_string(i));
        // Row 0 sits at 184 and row 9 at 184 - 9 * 38 = -158. The step of 38 leaves 2 between rows
        // 36 high, and the last row ends at -176, above the user's line, whose top is at -206.
        row.setLocalPosition(0, 184.f - 38.f * float(i));
        row.setSize(700, 36);
        // Larger than the row by 10 at each side and 4 above and below, so a rim shows round the
        // user's own entry.
        auto& glow = addImage(row, "Glow", resources().sprite("UI/row_glow"), {0, 0}, {720, 44});
        glow.sliceBorder = 30;
        glow.raycastTarget = false;
        glow.object().setActive(false);
        addImage(row, "Back", nullptr, {0, 0}, {700, 34},
                 Color{0.13f, 0.32f, 0.21f, i % 2 ? 0.05f : 0.11f})
            .raycastTarget = false;
        addText(
            row, "Rank", "",
            {.size = 22, .bold = true, .color = i < 3 ? kBronze : kCharcoal, .align = kAlignCentre},
            {-300, 0}, {80, 32});
        auto& name =
            addText(row, "Name", "", {.size = 20, .color = kCharcoal}, {-50, 0}, {380, 32});
        name.shrinkToFit = true;
        addImage(row, "KeyIcon", resources().sprite("UI/icon_key"), {180, 0}, {26, 26})
            .raycastTarget = false;
        addText(row, "Keys", "",
                {.size = 22, .bold = true, .color = kCharcoal, .align = kAlignRight}, {280, 0},
                {120, 32});
        row.setActive(false);
        // The order matters: fill() puts entry i of the answer into rows[i].
        view.rows.push_back(&row);
    }
    Object& me = panel.createChild("Me");
    me.setLocalPosition(0, -236);
    me.setSize(700, 60);
    // Dark enough for the gold figures on it to read at 4.5:1.
    auto& meBack = addImage(me, "Back", resources().sprite("UI/toast"), {0, 0}, {700, 60});
    meBack.sliceBorder = 20;
    meBack.raycastTarget = false;
    addText(me, "Label", N_("YOUR RANK"),
            {.size = 18, .bold = true, .color = Color::white(), .outline = true}, {-230, 0},
            {200, 40})
        .shrinkToFit = true;
    addText(me, "Rank", "",
            {.size = 28, .bold = true, .color = kGold, .align = kAlignCentre, .outline = true},
            {-40, 0}, {160, 44});
    addImage(me, "KeyIcon", resources().sprite("UI/icon_key"), {130, 0}, {32, 32}).raycastTarget =
        false;
    addText(me, "Keys", "",
            {.size = 26, .bold = true, .color = kGold, .align = kAlignRight, .outline = true},
            {250, 0}, {170, 44});
    me.setActive(false);
    view.meRow = &me;
    // The message lies over the area of the rows; after fill() either it or the rows are shown.
    view.statusText =
        &addText(panel, "Status", "",
                 {.size = 22, .color = kCharcoal, .wrapWidth = 640, .align = kAlignCentre}, {0, 20},
                 {660, 200});
    return view;
}

// ---------------- sign-in prompt ----------------

GamesSignInPrompt* GamesSignInPrompt::Inst = nullptr;

GamesSignInPrompt::GamesSignInPrompt() = default;
GamesSignInPrompt::~GamesSignInPrompt() = default;

void GamesSignInPrompt::update() {
    if (!answered_ && backPressed(*this, panel)) answer(false);
}

void GamesSignInPrompt::answer(bool ok) {
    if (answered_) return;
    answered_ = true;
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // The name is read before the close begins, while the field is sure to exist.
    std::string name = nameField ? TrimName(nameField->text()) : std::string();
    auto* fade = object().getComponent<FadeGroup>();
    // Stops the buttons and the field from taking input while the prompt fades.
    if (fade) fade->interactable = false;
    if (panel && fade) {
        closeMotion(object(), *panel, *fade);
    } else {
        destroy(gameObject());
    }
    // The callback is moved to a local, so it does not depend on the prompt staying alive while it
    // runs, and an empty one is skipped. The name is passed on a refusal too and may be empty, so
    // the receiver has to look at `ok` and check the name itself.
    if (auto cb = std::move(onAnswer)) cb(ok, name);
}

GamesSignInPrompt& OpenGamesSignInPrompt(Object& parent, const std::string& name) {
    Object& o = parent.createChild("GamesSignIn");
    auto& prompt = o.addComponent<GamesSignInPrompt>();
    FadeGroup* fade = nullptr;
    const Vec2 size{620, 360};
    Object& panel = buildFrame(o, fade, prompt.panel, size, N_("Games Service"));
    addText(panel, "Msg",
            N_("Sign in to the Mirel games service to put your keys on the leaderboard. Your name "
               "there:"),
            {.size = 20, .color = kCharcoal, .wrapWidth = 540, .align = kAlignCentre}, {0, 70},
            {560, 80})
        .shrinkToFit = true;

    Object& fieldObj = panel.createChild("NameField");
    fieldObj.setLocalPosition(0, -10);
    fieldObj.setSize(440, 56);
    auto& fieldBg = fieldObj.addComponent<ImageView>(nullptr, Color{1, 1, 1, 1});
    // Lets the whole box take the pointer, not just the letters in it.
    fieldBg.raycastTarget = true;
    auto& field = fieldObj.addComponent<InputField>();
    field.characterLimit = 40;
    field.textView = &addText(fieldObj, "Text", "", {.size = 22, .bold = true, .color = kCharcoal},
                              {0, 0}, {410, 44});
    field.placeholder = &addText(fieldObj, "Placeholder", N_("Your name"),
                                 {.size = 22, .color = kMuted}, {0, 0}, {410, 44});
    // Set after the two text views are attached, so the name has a place to appear.
    field.setText(name);
    prompt.nameField = &field;

    Ref<GamesSignInPrompt> ref(&prompt);
    auto& cancel = addButton(panel, "CancelButton", "cancel",
                             resources().sprite("UI/button_secondary"), {-130, -115}, {220, 62},
                             N_("Cancel"), {.size = 24, .bold = true, .color = kCharcoal}, 24);
    cancel.onClick.push_back([ref] {
        if (ref) ref->answer(false);
    });
    auto& ok =
        addButton(panel, "OkButton", "ok", resources().sprite("UI/button_primary"), {130, -115},
                  {220, 62}, N_("Sign In"), {.size = 24, .bold = true, .color = kCharcoal}, 24);
    // Submitting from the keyboard counts as the OK button. The text passed in is not used, as
    // answer() reads the field itself.
    field.onSubmit.push_back([ref](const std::string&) {
        if (ref) ref->answer(true);
    });
    ok.onClick.push_back([ref] {
        if (ref) ref->answer(true);
    });
    // The component has no start() of its own, so the motion is begun here, once all the widgets
    // are in place.
    openMotion(panel, *fade);
    return prompt;
}

std::string TrimName(const std::string& s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    // Empty or all blank: without this return, substr() would be given npos as its start and
    // throw.
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(ws);
    // Both ends are included, hence the + 1: "  Ann B " gives b = 2 and e = 6, so 5 characters,
    // "Ann B". Spaces inside the name stay.
    return s.substr(b, e - b + 1);
}
