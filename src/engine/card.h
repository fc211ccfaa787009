// The card record shared by every list of the round engine, the game's enumerations, the deck
// shuffles and the hand order. Relies on platform/image.h for card faces and platform/random.h
// for the one shared generator.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/media/image.h"

// Suits L, S, F, K in hand order; N is never a suit, only the robot's "no card" answer.
enum class CardType : int32_t { L = 0, S = 1, F = 2, K = 3, N = 4 };

// A seat's role in the current bout.
enum class UserStatus : int32_t { NONE = 0, ATTACK = 1, DEFENCE = 2 };

// Game variants; the round rules are the same for every value.
enum class Varient : int32_t { Classic = 0, Quick = 1, Private = 2 };

const char* cardTypeName(CardType type);        // "L", "S", "F", "K", "N"
const char* userStatusName(UserStatus status);  // "NONE", "ATTACK", "DEFENCE"

// One playing card. Exactly one instance per card exists for the whole run; talon, hands and
// table hold non-owning CARD* to these records. card_name is the card's identity.
class CARD {
  public:
    std::shared_ptr<platform::Sprite> card_sprite;  // face picture
    int32_t card_Index = 0;  // position in the user's hand, rewritten at every layout
    std::string card_name;   // face picture name
    int32_t card_value = 0;  // rank; within a suit the higher rank beats the lower
    CardType card_type = CardType::F;
    bool isHigh = false;     // never set by the game
    int32_t _deckindex = 0;  // seat that last put the card on the table

    // Name, suit and rank from the face's name: suit "F", else "K", else "S", else L; rank is
    // the name from its third character on, as a decimal integer. False (value left 0) when
    // the name is too short or its rank part is not a decimal integer; name and suit are
    // still filled so the caller can report which face is broken.
    bool setCardDetail();
};

// Suit from a face name by the letter rule above.
CardType cardTypeFromName(const std::string& name);

// Uniform in-place shuffle, Fisher-Yates from the back: j uniform in 0..i inclusive.
template <class T>
void ShuffleList(std::vector<T>& list) {
    for (std::size_t i = list.size(); i-- > 1;) {
        const auto j = static_cast<std::size_t>(platform::rng().range(0, static_cast<int>(i) + 1));
        using std::swap;
        swap(list[i], list[j]);
    }
}

// Uniform in-place shuffle, Fisher-Yates from the front: j = i + int(r * (n - i)), r in [0, 1).
template <class T>
void Shuffle(std::vector<T>& array) {
    const std::size_t n = array.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double r = platform::rng().value();
        const std::size_t offset = static_cast<std::size_t>(r * static_cast<double>(n - i));
        const std::size_t j = std::min(i + offset, n - 1);
        using std::swap;
        swap(array[i], array[j]);
    }
}

// Sorts in place into hand order (suit value ascending, then rank ascending) and returns the
// same list. Cards must be non-null.
std::vector<CARD*>& SortCardList(std::vector<CARD*>& list);
