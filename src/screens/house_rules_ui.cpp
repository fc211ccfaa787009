// The house rules pop-up: controller and template.
#include "screens/house_rules_ui.h"

#include <string>
#include <utility>

#include "platform/core/i18n.h"
#include "platform/core/tween.h"
#include "platform/media/resources.h"
#include "screens/popup_frame.h"
#include "state/gs.h"

using namespace platform;

// Shows the stored house rules as three switches and a choice of deck, and writes each change
// straight back to the settings. The buttons made in MakeHouseRulesUI send a word to
// OnHouseRulesBtnClick, which edits a copy of the rules, stores it and calls showMarkers to redraw
// from the settings. The markers are therefore a view of the settings, not a second record of
// them. Closing is guarded by closing_ and destroys the object once the closing move is done.
HouseRulesUI* HouseRulesUI::Inst = nullptr;

// tableOpen is asked after each change whether a game is under way. It may be empty, and then the
// notice about the next game is not shown.
HouseRulesUI::HouseRulesUI(std::function<bool()> tableOpen) : tableOpen_(std::move(tableOpen)) {}

HouseRulesUI::~HouseRulesUI() = default;

void HouseRulesUI::start() {
    // The callback can come after closing has begun; closing_ then keeps the close button from
    // popping in during the closing move.
    openPopup(object(), motion(), [this] {
        if (!closing_) popCloseButton(closeBtn);
    });
    // The template does not set the markers to match the rules, so this first call does it.
    showMarkers();
}

void HouseRulesUI::showMarkers() {
    const GS* gs = GS::Inst;
    if (!gs) return;
    if (PassingOnOnOff) PassingOnOnOff->setActive(gs->settings().houseRules().passingOn);
    if (EveryoneAddsOnOff) EveryoneAddsOnOff->setActive(gs->settings().houseRules().everyoneAdds);
    if (HandLimitOnOff) HandLimitOnOff->setActive(gs->settings().houseRules().handLimit);
    // At most one of these three comparisons can hold, so no two decks are lit together; a deck of
    // another size would leave all three unlit.
    if (Deck24) Deck24->setActive(gs->settings().houseRules().deck == 24);
    if (Deck36) Deck36->setActive(gs->settings().houseRules().deck == 36);
    if (Deck52) Deck52->setActive(gs->settings().houseRules().deck == 52);
}

Json HouseRulesUI::stateJson() const {
    // A missing marker counts as off. The switches are reported as drawn, but the deck comes from
    // the settings, or is 36 without GS.
    auto shown = [](const Object* m) { return m && m->activeSelf(); };
    return {{"PassingOnOnOff", shown(PassingOnOnOff)},
            {"EveryoneAddsOnOff", shown(EveryoneAddsOnOff)},
            {"HandLimitOnOff", shown(HandLimitOnOff)},
            {"deck", GS::Inst ? int(GS::Inst->settings().houseRules().deck) : 36}};
}

void HouseRulesUI::OnHouseRulesBtnClick(const std::string& str) {
    GS* gs = GS::Inst;
    if (!gs) return;
    gs->PlaySFX(0);
    // Changes go into a copy, so that "close" or an unknown word can return without touching the
    // stored rules.
    Rules r = gs->settings().houseRules();
    // For a deck word the number follows the four letters of "deck", so "deck52" gives 52. The
    // comparison with the three exact words comes first, which means stoi gets nothing but digits
    // and the result fits in uint8_t.
    if (str == "passingon")
        r.passingOn = !r.passingOn;
    else if (str == "everyoneadds")
        r.everyoneAdds = !r.everyoneAdds;
    else if (str == "handlimit")
        r.handLimit = !r.handLimit;
    else if (str == "deck24" || str == "deck36" || str == "deck52")
        r.deck = uint8_t(std::stoi(str.substr(4)));
    else if (str == "close")
        return onCloseScreen();
    else
        return;
    // Stored before the redraw, since showMarkers reads the settings and not r.
    gs->settings().setHouseRules(r);
    showMarkers();
    // A game keeps the rules it was dealt with; say so rather than seem to do nothing.
    if (tableOpen_ && tableOpen_()) gs->ShowToastMsg(tr("House rules from the next game"), 2);
}

void HouseRulesUI::onCloseScreen() {
    if (closing_) return;
    closing_ = true;
    // Captures a Ref to the object instead of this, so the callback does nothing if the pop-up has
    // gone before the closing move ends.
    closePopup(object(), motion(), [self = Ref<Object>(gameObject())] {
        if (self) destroy(self.get());
    });
}

PopupMotion HouseRulesUI::motion() const {
    return {Popup, closeBtn, alphaOf(fade)};
}

HouseRulesUI& MakeHouseRulesUI(Object& parent, std::function<bool()> tableOpen) {
    const Color kPaper = Color::rgba8(0xf7, 0xf3, 0xea);
    Object& o = parent.createChild("HouseRulesUI");
    auto& fade = addModalBackdrop(o);
    auto& ui = o.addComponent<HouseRulesUI>(std::move(tableOpen));
    ui.fade = &fade;
    Ref<HouseRulesUI> ref(&ui);
    // Ties a button to the word it sends. The handler keeps its own copy of the word, as it runs
    // long after the argument has gone.
    auto bind = [ref](Button& b, const std::string& word) {
        b.onClick.push_back([ref, word] {
            if (ref) ref->OnHouseRulesBtnClick(word);
        });
    };

    auto [panel, close] = addPopupWindow(o, {820, 600}, N_("House Rules"), {.height = 72});
    ui.Popup = &panel;
    close.keyRole = KeyRole::Dismiss;  // Escape closes, as the back key does
    bind(close, "close");
    ui.closeBtn = &close.object();

    struct Row {
        const char* word;
        Msg label;
        Msg says;
        // Address of the ui member to fill, which lets one loop build all the switches and still
        // store each marker in its own field.
        Object** marker;
        const char* markerName;
    };
    const Row rows[] = {
        {"passingon", N_("Passing on"),
         N_("A defender who has beaten nothing yet may add a card of the same rank: the next "
            "player "
            "defends all of them, if they hold enough cards."),
         &ui.PassingOnOnOff, "PassingOnOnOff"},
        {"everyoneadds", N_("Everyone adds"),
         N_("After each beaten card every player but the defender may add a card of a rank on the "
            "table, in turn from the attacker."),
         &ui.EveryoneAddsOnOff, "EveryoneAddsOnOff"},
        {"handlimit", N_("Hand limit"),
         N_("A bout holds no more attack cards than the defender held when it began: five at most "
            "in the first bout, six after."),
         &ui.HandLimitOnOff, "HandLimitOnOff"},
    };
    Object& list = panel.createChild("Rows");
    list.setSize(760, 470);
    list.setLocalPosition(0, -30);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        Object& row = list.createChild(std::string("Row_") + r.word);
        row.setSize(760, 116);
        // Rows 116 high and 124 apart leave gaps of 8; their centres are at 170, 46 and -78.
        row.setLocalPosition(0, 170.f - 124.f * float(i));
        row.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.9f})
            .sliceBorder = 20;
        addText(row, "Label", r.label,
                {.size = 24, .bold = true, .color = Color::white(), .outline = true}, {-80, 30},
                {560, 34})
            .shrinkToFit = true;
        auto& says = addText(row, "Says", r.says, {.size = 17, .color = kPaper, .wrapWidth = 560},
                             {-80, -18}, {560, 60});
        says.shrinkToFit = true;
        auto& sw = addButton(row, std::string("Switch_") + r.word, r.word,
                             resources().sprite("UI/switch_off"), {310, 0}, {96, 51});
        bind(sw, r.word);
        // The "on" picture covers the button's "off" picture at the same size, so showing or
        // hiding this child is what flips the switch.
        Object& marker = sw.object().createChild(r.markerName);
        marker.setSize(96, 51);
        marker.addComponent<ImageView>(resources().sprite("UI/switch_on")).raycastTarget = false;
        *r.marker = &marker;
    }

    // The deck across the row under the switches: three choices on one track, the chosen lit.
    Object& deck = list.createChild("Row_deck");
    deck.setSize(760, 84);
    // A fourth row of the usual height would be centred at -202. This one is 84 high instead of
    // 116, so it moves up by half the difference, 16, to -186 and keeps the gap of 8.
    deck.setLocalPosition(0, 170.f - 124.f * 3.f + 16.f);
    deck.addComponent<ImageView>(resources().sprite("UI/nameplate"), Color{1, 1, 1, 0.9f})
        .sliceBorder = 20;
    addText(deck, "Label", N_("Deck"),
            {.size = 24, .bold = true, .color = Color::white(), .outline = true}, {-280, 0},
            {160, 34})
        .shrinkToFit = true;
    // These three arrays run in step: index i means the same deck in each, so a new size needs an
    // entry in all of them and a higher loop limit.
    const char* sizes[] = {"24", "36", "52"};
    const int counts[] = {24, 36, 52};
    Object** lit[] = {&ui.Deck24, &ui.Deck36, &ui.Deck52};
    for (int i = 0; i < 3; ++i) {
        const std::string word = std::string("deck") + sizes[i];
        const float x = -40.f + 150.f * float(i);
        auto& choice = addButton(deck, "Switch_" + word, word, resources().sprite("UI/nameplate"),
                                 {x, 0}, {140, 52}, "", {}, 20);
        if (auto* track = choice.object().getComponent<ImageView>())
            track->color = Color{0.17f, 0.17f, 0.17f, 0.55f};
        bind(choice, word);
        auto text = [n = counts[i]] { return trCount("{n} card", "{n} cards", n); };
        addText(choice.object(), "Label", std::string(),
                {.size = 20, .bold = true, .color = kPaper, .align = kAlignCentre}, {0, 0},
                {130, 40})
            .say(text)
            .shrinkToFit = true;
        // The lit face lies over the track and hides the label there, which is why it carries a
        // second label with the same text in a dark colour.
        auto& on = addImage(choice.object(), "Deck" + std::string(sizes[i]),
                            resources().sprite("UI/button_primary"), {0, 0}, {136, 46});
        on.sliceBorder = 22;
        on.raycastTarget = false;
        *lit[i] = &on.object();
        addText(on.object(), "Label", std::string(),
                {.size = 20,
                 .bold = true,
                 .color = Color::rgba8(0x2b, 0x2b, 0x2b),
                 .align = kAlignCentre},
                {0, 0}, {130, 40})
            .say(text)
            .shrinkToFit = true;
    }
    return ui;
}
