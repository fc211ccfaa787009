// Card faces to card records, enumeration names for logs, and the hand order. The face naming
// rule is the only source of suit and rank, so a broken name is reported, never guessed.
#include "engine/card.h"

#include <charconv>
#include <system_error>

const char* cardTypeName(CardType type) {
    switch (type) {
        case CardType::L:
            return "L";
        case CardType::S:
            return "S";
        case CardType::F:
            return "F";
        case CardType::K:
            return "K";
        case CardType::N:
            return "N";
    }
    return "?";
}

const char* userStatusName(UserStatus status) {
    switch (status) {
        case UserStatus::NONE:
            return "NONE";
        case UserStatus::ATTACK:
            return "ATTACK";
        case UserStatus::DEFENCE:
            return "DEFENCE";
    }
    return "?";
}

CardType cardTypeFromName(const std::string& name) {
    if (name.find('F') != std::string::npos) return CardType::F;
    if (name.find('K') != std::string::npos) return CardType::K;
    if (name.find('S') != std::string::npos) return CardType::S;
    return CardType::L;
}

bool CARD::setCardDetail() {
    card_name = card_sprite ? card_sprite->name : std::string();
    card_type = cardTypeFromName(card_name);
    card_value = 0;
    if (card_name.size() < 3) return false;
    const char* first = card_name.data() + 2;
    const char* last = card_name.data() + card_name.size();
    int32_t rank = 0;
    const auto [end, error] = std::from_chars(first, last, rank);
    if (error != std::errc() || end != last) return false;
    card_value = rank;
    return true;
}

std::vector<CARD*>& SortCardList(std::vector<CARD*>& list) {
    // By suit, keeping the order within a suit: a stable insertion sort, since a hand is short and
    // std::stable_sort would take a buffer from the heap each time.
    for (size_t i = 1; i < list.size(); ++i)
        for (size_t j = i; j > 0 && static_cast<int32_t>(list[j]->card_type) <
                                        static_cast<int32_t>(list[j - 1]->card_type);
             --j)
            std::swap(list[j], list[j - 1]);
    // Suits are contiguous now, so this pass leaves each suit in rising rank.
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (list[i]->card_type == list[j]->card_type &&
                list[j]->card_value < list[i]->card_value) {
                std::swap(list[i], list[j]);
            }
        }
    }
    return list;
}
