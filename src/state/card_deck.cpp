// CardDeck: building the deck from the faces, the chosen look, and the card tints.
#include "state/card_deck.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/media/resources.h"
#include "state/utilities.h"

using namespace platform;

namespace {
// The four-colour set, drawn by the asset generator beside the standard one (docs/assets.md).
constexpr const char* kFourColourCards = "CardsFourColour";
constexpr const char* kFourColourSuits = "SuitsFourColour";
}  // namespace

void CardDeck::loadFaces() {
    faces_ = resources().folder("Cards");
}

void CardDeck::loadBack() {
    cardBack_ = resources().sprite("UI/card_back");
}

void CardDeck::ShuffleCardAssign() {
    totalCards_.clear();
    deckStorage_.clear();
    badFaces_.clear();
    if (faces_.size() < 36)
        logError("GS: the card folder holds {} faces; a deck needs 36", faces_.size());
    for (size_t i = 0; i < 36 && i < faces_.size(); ++i) {
        auto card = std::make_unique<CARD>();
        card->card_sprite = faces_[i];
        if (!card->setCardDetail()) {
            badFaces_.push_back(card->card_name);
            logError(
                "GS: card face '{}' breaks the naming rule (suit letter, separator, rank digits)",
                card->card_name);
        }
        totalCards_.push_back(card.get());
        deckStorage_.push_back(std::move(card));
    }
    ::ShuffleList(totalCards_);
    // The house rules' decks, built from the same records (each game shuffles its own copy, so
    // these take nothing more from the shared generator): 24 cards, nine to the ace, and 52, the
    // 36 and the twos to fives drawn apart.
    deck24_.clear();
    for (CARD* c : totalCards_)
        if (c->card_value >= 9) deck24_.push_back(c);
    deck52_.clear();
    lowFaces_ = resources().folder("CardsLow");
    if (lowFaces_.size() == 16) {
        deck52_ = totalCards_;
        for (const auto& face : lowFaces_) {
            auto card = std::make_unique<CARD>();
            card->card_sprite = face;
            card->setCardDetail();
            deck52_.push_back(card.get());
            deckStorage_.push_back(std::move(card));
        }
    }
}

const std::vector<CARD*>& CardDeck::deckOf(int cards) const {
    if (cards == 24 && deck24_.size() == 24) return deck24_;
    if (cards == 52 && deck52_.size() == 52) return deck52_;
    return totalCards_;
}

bool CardDeck::applyFaces(bool fourColour) {
    const std::vector<std::shared_ptr<Sprite>>* faces = &faces_;
    const std::vector<std::shared_ptr<Sprite>>* low = &lowFaces_;
    bool ok = true;
    if (fourColour) {
        if (fourColourFaces_.empty()) fourColourFaces_ = resources().folder(kFourColourCards);
        if (fourColourLowFaces_.empty())
            fourColourLowFaces_ = resources().folder(std::string(kFourColourCards) + "Low");
        if (fourColourFaces_.size() < 36) {
            logWarn(
                "GS: the four-colour deck is not installed ({} faces in {}/); standard faces kept",
                fourColourFaces_.size(), kFourColourCards);
            ok = false;
        } else {
            faces = &fourColourFaces_;
            if (fourColourLowFaces_.size() == lowFaces_.size()) low = &fourColourLowFaces_;
        }
    }
    for (auto& card : deckStorage_)
        for (const auto* set : {faces, low})
            for (const auto& face : *set)
                if (face && face->name == card->card_name) {
                    card->card_sprite = face;
                    break;
                }
    return ok;
}

std::shared_ptr<Sprite> CardDeck::suitPicture(bool fourColour, int suit) const {
    const std::string name = std::string(1, "LSFKN"[std::clamp(suit, 0, 4)]);
    if (fourColour)
        if (auto s = resources().sprite(std::string(kFourColourSuits) + "/suit_" + name)) return s;
    return resources().sprite("Suits/suit_" + name);
}

Color CardDeck::cardTint(CardTint which) {
    const std::string& hex = which == CardTint::NormalDisable ? colors_.NormalDisable
                             : which == CardTint::Selected    ? colors_.Selected
                             : which == CardTint::Trump       ? colors_.Trump
                                                              : colors_.Normal;
    // Every card view asks at every change of its look: the colour of each tint is kept with the
    // text it was parsed from.
    CardTintCache& cached = cardTints_[size_t(which)];
    if (!cached.known || cached.text != hex) cached = {true, hex, tint(hex)};
    return cached.color;
}

Color CardDeck::tint(const std::string& hex) {
    for (auto& [text, c] : tints_)
        if (text == hex) return c;
    Color c = ::HexToColor(hex);
    tints_.emplace_back(hex, c);
    return c;
}
