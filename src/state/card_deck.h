// CardDeck: the card look and the deck of the run. The 36 records built from the card faces
// (resource folder "Cards/") in their shuffled order, the house rules' 24- and 52-card decks
// made from the same records, the faces of the chosen look (standard or four-colour), the card
// back, the suit badges and the card tints.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/card.h"
#include "engine/round_links.h"
#include "platform/core/math.h"
#include "platform/media/image.h"
#include "state/records.h"

class CardDeck {
public:
    // The faces (resource folder "Cards/") and the back ("UI/card_back").
    void loadFaces();
    void loadBack();
    // Builds the 36 records from the first 36 faces into totalCards() and shuffles them, then
    // the 24- and 52-card decks from the same records.
    void ShuffleCardAssign();
    // Puts the faces of the chosen look on every record. When the four-colour faces are not
    // installed the cards keep the standard ones and one line is logged; false then.
    bool applyFaces(bool fourColour);
    // The suit badge (Suits/ or SuitsFourColour/), by CardType value 0..4.
    std::shared_ptr<platform::Sprite> suitPicture(bool fourColour, int suit) const;

    const std::vector<std::shared_ptr<platform::Sprite>>& OriginalCard() const { return faces_; }
    const std::vector<CARD*>& totalCards() const { return totalCards_; }
    // The deck of `cards` cards (24, 36 or 52); the 36 when that one could not be built.
    const std::vector<CARD*>& deckOf(int cards) const;
    const std::shared_ptr<platform::Sprite>& cardBack() const { return cardBack_; }
    // Face names that break the naming rule, found when the deck was built.
    const std::vector<std::string>& badCardFaces() const { return badFaces_; }

    const CardColor& card_colors() const { return colors_; }
    platform::Color cardTint(CardTint which);
    // The card tints as colours, parsed once per text (the texts never change during a run).
    platform::Color tint(const std::string& hex);

private:
    std::vector<std::shared_ptr<platform::Sprite>> faces_;     // Cards/, as the loader gives them
    std::vector<CARD*> totalCards_;                            // the deck of the run, shuffled
    std::vector<std::unique_ptr<CARD>> deckStorage_;           // the records behind the decks
    std::vector<CARD*> deck24_, deck52_;                       // the house rules' decks
    std::vector<std::shared_ptr<platform::Sprite>> lowFaces_;  // twos to fives (CardsLow/)
    std::vector<std::shared_ptr<platform::Sprite>> fourColourLowFaces_;
    std::vector<std::shared_ptr<platform::Sprite>> fourColourFaces_;  // loaded when first chosen
    std::vector<std::string> badFaces_;
    std::shared_ptr<platform::Sprite> cardBack_;
    CardColor colors_;
    std::vector<std::pair<std::string, platform::Color>> tints_;
    struct CardTintCache {
        bool known = false;
        std::string text;
        platform::Color color;
    };
    CardTintCache cardTints_[4];  // by CardTint
};
