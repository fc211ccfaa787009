// The help pop-up: controller and template.
#include "screens/help_ui.h"
#include "screens/popup_frame.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/tween.h"
#include "platform/media/resources.h"
#include "screens/close_advert.h"
#include "state/gs.h"

using namespace platform;

// Runs a paged help pop-up and builds it in code. MakeHelpUI lays the pages side by side in a
// strip behind a mask, and the scroll bar's value, from 0 to 1, slides that strip. Swipes, keys,
// the wheel and the side arrows go through turnPage, the dots straight to showPage, which sets
// page and tweens the scroll bar to match. The dots and arrows are drawn from page as well.
// Closing fades the panel, after which CloseScreen destroys the object and rolls for an advert.
HelpUI* HelpUI::Inst = nullptr;

// Keeps a reference to draws, not a copy, so the caller's object must outlive the pop-up: the roll
// on closing still uses it.
HelpUI::HelpUI(Draws& draws) : draws_(draws) {
    roles_ |= kRolePointer;
}
HelpUI::~HelpUI() = default;

void HelpUI::onEnable() {
    if (Engine* e = object().engine()) e->input().focusManager().addKeyHandler(*this);
}

// Returns true when the key was used. Other keys, and Left or Right while the panel cannot be
// reached, give false. At the first or last page the key still counts as used, though the page
// stays the same.
bool HelpUI::onKey(const std::string& key) {
    // Left and Right turn the pages as a swipe does, while the help is the top pop-up.
    if (key != "left" && key != "right") return false;
    Engine* e = object().engine();
    if (!e || !helpOBJ || !e->input().focusManager().reachable(helpOBJ->object())) return false;
    turnPage(key == "right" ? 1 : -1);
    return true;
}

// Moves page by one step within 0..noOfPage and then calls showPage in every case. Direction 0, or
// a step past either end, leaves page alone and just runs the scroll to it again. noOfPage is the
// last index, not the count: with five pages it is 4, so page 3 can still go on to 4.
void HelpUI::turnPage(int direction) {
    if (direction > 0 && page < noOfPage)
        page += 1;
    else if (direction < 0 && page > 0)
        page -= 1;
    showPage(int(page));
}

void HelpUI::showPage(int index) {
    // noOfPage is the divisor below, so a help with a single page, where it is 0, stops here.
    if (noOfPage <= 0) return;
    // page has to be set before the tween is made, since the target comes from it: page 3 with
    // last index 4 scrolls to 0.75.
    page = float(std::clamp(index, 0, int(noOfPage)));
    float from = _scrolbar ? _scrolbar->value : 0;
    tweenValue(object(), from, std::min(1.f, page / noOfPage), 0.2).onUpdate([this](float v) {
        scrollValue(v);
    });
    refreshDots();
}

void HelpUI::start() {
    tweenValue(object(), 0, 1, 0.6).setDelay(0.1).setEase(Ease::OutExpo).onUpdate([this](float v) {
        ValueUpdateAlphaBG(v);
    });
    // The template leaves the panel's alpha at 0, so the panel stays invisible through the 0.5 s
    // delay and then fades in over the backdrop.
    if (helpOBJ)
        tweenValue(helpOBJ->object(), 0, 1, 0.6)
            .setDelay(0.5)
            .setEase(Ease::OutExpo)
            .onUpdate([this](float v) { ValueUpdateAlphaOBJ(v); });
    refreshDots();
}

void HelpUI::update() {
    Engine* e = object().engine();
    if (!e) return;
    InputRouter& in = e->input();
    if (helpOBJ && in.focusManager().backPressedFor(helpOBJ->object())) onHelpClose();
    if (in.pointerWentDownThisFrame()) touchPos = in.lastDownPosition();
    // A press and its release can both arrive in one frame (a quick tap): the press came first.
    if (in.pointerWentUpThisFrame()) {
        if (noOfPage == 0) return;
        // Release minus press: down at x 700 and up at 450 gives -250, the next page; down at 450
        // and up at 700 gives 250, the page before.
        float d = in.lastUpPosition().x - touchPos.x;
        // From here until the next press touchPos.x holds the distance swiped, not a position.
        touchPos.x = d;
        // A swipe to the left shows the next page; 200 pixels or less re-runs the scroll.
        turnPage(d < -200 ? 1 : d > 200 ? -1 : 0);
    }
    refreshDots();
}

// One wheel event turns one page, however large its delta, and a delta of 0 turns none. Events are
// ignored once closing has begun or while the panel cannot be reached.
void HelpUI::onScroll(const PointerEvent& e) {
    Engine* en = object().engine();
    if (closing_ || !en || !helpOBJ || !en->input().focusManager().reachable(helpOBJ->object()))
        return;
    if (e.scrollDelta < 0)
        turnPage(1);
    else if (e.scrollDelta > 0)
        turnPage(-1);
}

// Derives the dots and arrows from page alone, so repeated calls, as from update, give the same
// result. The current dot must be exactly white, because stateJson finds it by comparing with
// Color::white(). The arrow that would lead past an end is hidden.
void HelpUI::refreshDots() {
    int p = int(page);
    for (size_t i = 0; i < Rounds.size(); ++i)
        if (Rounds[i]) Rounds[i]->color = int(i) == p ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
    if (prevButton) prevButton->object().setActive(p > 0);
    if (nextButton) nextButton->object().setActive(p < int(noOfPage));
}

void HelpUI::scrollValue(float newVal) {
    if (_scrolbar) _scrolbar->setValue(newVal);
}

void HelpUI::OnPlaynowBtnClick() {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // The help stays until the screen change removes it.
    if (GS::Inst) GS::Inst->OnPlayAsked().invoke();
}

void HelpUI::onHelpClose() {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    // A second press while closing changes nothing: one close, one advert roll.
    if (closing_) return;
    closing_ = true;
    // Starts from the present alpha rather than 1, because the opening fade may not have finished
    // yet.
    if (helpOBJ)
        tweenValue(helpOBJ->object(), helpOBJ->alpha, 0, 0.4)
            .setEase(Ease::OutExpo)
            .onUpdate([this](float v) { ValueUpdateAlphaOBJ(v); });
    // This comes 0.1 s before the fade's full 0.4 s are over. The cut is hardly visible: three
    // quarters of the way through, OutExpo has already taken alpha to under a hundredth of its
    // starting value.
    invoke("CloseScreen", 0.3, [this] { CloseScreen(); });
}

void HelpUI::CloseScreen() {
    destroy(gameObject());
    CloseAdvert::Roll(draws_, "help");
}

Json HelpUI::stateJson() const {
    // Stays -1 when no dot is white; if several were, the last of them would be reported.
    int white = -1;
    for (size_t i = 0; i < Rounds.size(); ++i)
        if (Rounds[i] && Rounds[i]->color == Color::white()) white = int(i);
    return {{"page", page},
            {"noOfPage", noOfPage},
            {"scroll", _scrolbar ? _scrolbar->value : 0.f},
            {"whiteDot", white},
            {"closing", closing_}};
}

// ---------------- template ----------------

namespace {

// The words on each page's picture, in the picture's pixels (1600x560, drawn at half size):
// the centre, the room across, the letters' size and colour. They are laid over the picture so
// that they are said in the player's language, on two lines where a language's words need them.
struct PictureWord {
    int page;
    Msg text;
    // Measured from the picture's top-left corner with y going down; MakeHelpUI turns them into
    // positions around the centre of the half-size image.
    float cx, cy, width, size;
    Color colour;
};
const Color kWordGold = Color::rgba8(0xe8, 0xb6, 0x4c);
const Color kWordWhite = Color::white();
const Color kWordRed = Color::rgba8(0xf0, 0xa3, 0x9d);
// The order within a page gives the text objects their names, Word0, Word1 and so on, so an entry
// put in the middle renumbers the later ones of that page.
const PictureWord kPictureWords[] = {
    {0, N_("TRUMP"), 250, 470, 300, 38, kWordGold},
    {0, N_("6 CARDS EACH"), 1040, 230, 560, 40, kWordWhite},
    {0, N_("LOWEST TRUMP LEADS"), 1040, 530, 620, 34, kWordGold},
    {1, N_("HIGHER, SAME SUIT"), 330, 500, 460, 34, kWordWhite},
    {1, N_("ANY TRUMP"), 820, 500, 400, 34, kWordGold},
    {1, N_("ADD SAME RANK"), 1300, 500, 480, 34, kWordWhite},
    {1, N_("ATTACK"), 180, 60, 270, 34, kWordWhite},
    {1, N_("DEFEND"), 470, 60, 270, 34, kWordWhite},
    {2, N_("+ THROW IN"), 780, 440, 400, 38, kWordGold},
    {2, N_("TAKE ALL"), 1320, 470, 420, 42, kWordWhite},
    {2, N_("UP TO 6 ATTACK CARDS"), 560, 70, 700, 34, kWordWhite},
    {3, N_("REFILL TO 6"), 640, 280, 420, 38, kWordWhite},
    {3, N_("FIRST OUT WINS"), 1110, 370, 440, 40, kWordGold},
    {3, N_("LAST LOSES"), 1440, 370, 300, 36, kWordRed},
    {3, N_("TALON EMPTY + NO CARDS = OUT"), 1000, 500, 900, 32, kWordWhite},
    {4, N_("PICK"), 480, 360, 160, 34, kWordWhite},
    {4, N_("PLAY"), 445, 460, 220, 34, kWordGold},
    {4, N_("TAKE"), 870, 150, 240, 36, kWordWhite},
    {4, N_("PASS"), 870, 260, 240, 36, kWordWhite},
    {4, N_("NEXT BUTTON"), 1340, 150, 320, 34, kWordWhite},
    {4, N_("BACK"), 1280, 260, 220, 36, kWordGold},
    {4, N_("FULL SCREEN"), 1340, 370, 320, 34, kWordWhite},
    {4, N_("ENTER OR SPACE PRESSES IT"), 1200, 480, 760, 32, kWordWhite},
};

struct HelpPage {
    Msg title;
    Msg text;
};

// The number of entries sets the page count, the strip's width, the dots and the scroll range. A
// further page also needs its picture: the sixth would ask for the sprite Help/page_5.
const HelpPage kPages[] = {
    {N_("The deal and the trump"),
     N_("Everyone gets six cards from a deck of 36 (six to ace). The bottom card of the talon is "
        "turned up: its "
        "suit is trump and beats every other suit. The player holding the lowest trump attacks "
        "first.")},
    {N_("Attacking and beating"), N_("The attacker leads a card; the next player defends by "
                                     "beating it with a higher card of the "
                                     "same suit or "
                                     "with any trump. The attacker may add cards of ranks already "
                                     "on the table. Five beaten cards "
                                     "end the bout.")},
    {N_("Taking and throwing in"),
     N_("A defender who cannot or will not beat takes every table card into the hand. Before the "
        "take, with three "
        "or more players, the others throw in cards of the ranks on the table, up to six attack "
        "cards "
        "in all.")},
    {N_("Refilling and the end"),
     N_("After each bout the attackers, then the defender, draw back up to six cards; the trump is "
        "drawn last. With "
        "the talon empty, a player without cards is out. The first one out wins two keys; the last "
        "one holding cards "
        "loses the game.")},
    {N_("Playing with the keys"),
     // TRANSLATORS: T and P are the keys that take and pass in every language; keep the letters.
     N_("Left and Right, Home and End or the numbers 1 to 9 pick a card; Enter or Space plays it. "
        "T "
        "takes, P passes. "
        "Tab and the arrows move between buttons, Enter or Space presses one, Escape goes back.")}};

}  // namespace

HelpUI& MakeHelpUI(Object& parent, Draws& draws) {
    const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
    Object& o = parent.createChild("HelpUI");
    o.setSize(kCanvasWidth, kCanvasHeight);
    auto& help = o.addComponent<HelpUI>(draws);
    Ref<HelpUI> ref(&help);

    Object& bg = o.createChild("BlurBG");
    auto& bgFade = addModalBackdrop(bg, 0.55f);
    help._blurBG = &bgFade;

    Object& panel = addPopupPanel(o, "HelpPanel", {1000, 640});
    auto& fade = panel.addComponent<FadeGroup>();
    fade.alpha = 0;
    help.helpOBJ = &fade;
    addTitleBar(panel, N_("How to Play"), {.height = 72});
    auto& close = addButton(panel, "CloseButton", "close", resources().sprite("UI/icon_close"),
                            {470, 290}, {64, 64});
    close.onClick.push_back([ref] {
        if (ref) ref->onHelpClose();
    });

    // The page strip behind a clipped window; the scroll bar's value moves it.
    const float pageW = 920, pageH = 420;
    Object& window = panel.createChild("Pages");
    window.setSize(pageW, pageH);
    window.setLocalPosition(0, 40);
    window.addComponent<Mask>();
    Object& strip = window.createChild("Strip");
    int pages = int(std::size(kPages));
    strip.setSize(pageW * float(pages), pageH);
    // Anchor and pivot both sit at the left edge, so x 0 shows the first page and a negative x
    // brings in the later ones.
    strip.setAnchor({0, 0.5f});
    strip.setPivot({0, 0.5f});
    help.pageStrip = &strip;
    help.pageWidth = pageW;
    // The last index, which turnPage and showPage use as their upper bound: 4 for five pages.
    help.noOfPage = float(pages - 1);
    for (int i = 0; i < pages; ++i) {
        Object& pg = strip.createChild("Page" + std::to_string(i));
        pg.setSize(pageW, pageH);
        pg.setAnchor({0, 0.5f});
        pg.setPivot({0, 0.5f});
        pg.setLocalPosition(float(i) * pageW, 0);
        Object& picture =
            addImage(pg, "Picture", resources().sprite("Help/page_" + std::to_string(i)), {0, 70},
                     {800, 280})
                .object();
        picture.getComponent<ImageView>()->raycastTarget = false;
        int word = 0;
        for (const PictureWord& w : kPictureWords) {
            if (w.page != i) continue;
            // Halves the table's picture pixels and moves the origin from the top-left corner to
            // the centre of the 800 by 280 image, with y turned upwards. TRUMP at 250, 470 lands
            // at 125 - 400 = -275 and 140 - 235 = -95, in a box 150 wide with letters of size 19.
            addText(picture, "Word" + std::to_string(word++), w.text,
                    {.size = int(w.size / 2),
                     .bold = true,
                     .color = w.colour,
                     .wrapWidth = w.width / 2,
                     .align = kAlignCentre,
                     .outline = true},
                    {w.cx / 2 - 400, 140 - w.cy / 2}, {w.width / 2, w.size + 6})
                .shrinkToFit = true;
        }
        // Created empty because say supplies the text. Number and title are joined by a
        // translatable pattern, so a language can arrange them its own way; the first page's
        // English heading is "1. The deal and the trump".
        addText(pg, "Heading", std::string(),
                {.size = 26,
                 .bold = true,
                 .color = Color::rgba8(0x14, 0x4d, 0x30),
                 .align = kAlignCentre},
                {0, -100}, {880, 36})
            .say([i, title = kPages[i].title] {
                return fill(tr("{number}. {title}"),
                            {{"number", formatInteger(i + 1)}, {"title", tr(title)}});
            })
            .shrinkToFit = true;
        addText(pg, "Text", kPages[i].text,
                {.size = 20, .color = kCharcoal, .wrapWidth = 860, .align = kAlignCentre},
                {0, -165}, {880, 84})
            .shrinkToFit = true;
    }
    Object& sb = panel.createChild("ScrollBar");
    sb.setSize(pageW, 6);
    sb.setLocalPosition(0, -178);
    auto& bar2 = sb.addComponent<ScrollBar>();
    bar2.vertical = false;
    bar2.handleSize = 1.f / float(pages);
    help._scrolbar = &bar2;
    Object* stripPtr = &strip;
    // The strip travels one page less than its own width, 920 * 4 = 3680 for five pages, so value
    // 1 shows the last page and 0.25 the second.
    float span = pageW * float(pages - 1);
    bar2.onValueChanged.push_back([stripPtr, span, ref](float v) {
        if (ref) stripPtr->setLocalPosition(-v * span, 0);
    });

    // Arrows at the sides of the pages; the keys' Left and Right do the same.
    for (int side : {-1, 1}) {
        auto& arrow =
            addButton(panel, side < 0 ? "PrevButton" : "NextButton", side < 0 ? "prev" : "next",
                      resources().sprite("UI/icon_back"), {float(side) * 470.f, 40}, {52, 52});
        arrow.object().getComponent<ImageView>()->color = kCharcoal;
        // Both arrows use the back icon, so the one on the right is turned half way round.
        if (side > 0) arrow.object().setLocalEulerAngles({0, 0, 180});
        arrow.focusable = false;
        arrow.onClick.push_back([ref, side] {
            if (ref) ref->turnPage(side);
        });
        (side < 0 ? help.prevButton : help.nextButton) = &arrow;
    }

    // The dots: one per page, each a button to its page.
    Object& dots = panel.createChild("Dots");
    dots.setSize(200, 24);
    dots.setLocalPosition(0, -205);
    for (int i = 0; i < pages; ++i) {
        // Centres the row on 0 with 34 between neighbours: five dots sit at -68, -34, 0, 34 and
        // 68.
        const Vec2 at{(float(i) - float(pages - 1) / 2) * 34.f, 0};
        auto& d = addImage(dots, "Dot" + std::to_string(i), resources().sprite("UI/dot_on"), at,
                           {20, 20});
        d.raycastTarget = false;
        help.Rounds.push_back(&d);
        // A target larger than the dot itself, so it is easy to hit.
        auto& hit = addButton(dots, "DotButton" + std::to_string(i), "page" + std::to_string(i),
                              nullptr, at, {32, 32});
        // Fully transparent, so the player sees just the 20-pixel dot inside this 32-pixel target.
        hit.object().getComponent<ImageView>()->color = Color{0, 0, 0, 0};
        hit.focusable = false;
        hit.onClick.push_back([ref, i] {
            if (ref) ref->showPage(i);
        });
    }
    auto& play = addButton(panel, "PlayNowButton", "playnow",
                           resources().sprite("UI/button_primary"), {0, -268}, {260, 66},
                           N_("Play Now"), {.size = 26, .bold = true, .color = kCharcoal}, 24);
    play.onClick.push_back([ref] {
        if (ref) ref->OnPlaynowBtnClick();
    });
    // Only where a lobby listens, ready to start the game.
    play.object().setActive(GS::Inst && GS::Inst->OnPlayAsked().size() > 0);
    return help;
}
