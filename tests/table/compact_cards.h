// Shared by the Strong robot's tests: compact cards written as text ("S9": suit letter L, S, F
// or K, then the rank) and the 36 CARD records that stand for them, as the round engine's lists
// hold cards.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/card.h"
#include "engine/round_model.h"

inline CardId card(const std::string& text) {
    const int suit = int(std::string("LSFK").find(text[0]));
    return makeCardId(suit, std::stoi(text.substr(1)));
}

struct CompactDeck {
    std::array<CARD, kDeckSize> records;

    CompactDeck() {
        for (int id = 0; id < kDeckSize; ++id) {
            CARD& c = records[size_t(id)];
            c.card_type = CardType(suitOf(CardId(id)));
            c.card_value = rankOf(CardId(id));
            c.card_name = std::string(1, "LSFK"[suitOf(CardId(id))]) + std::to_string(c.card_value);
        }
    }
    CARD* operator()(const std::string& text) { return &records[card(text)]; }
    std::vector<CARD*> list(const CardRow& row) {
        std::vector<CARD*> out;
        for (CardId c : row) out.push_back(&records[c]);
        return out;
    }
    // The compact id of one of these records; kNoCardId for a "no card" answer.
    CardId idOf(const CARD* c) const {
        return c->card_type == CardType::N ? kNoCardId : CardId(c - records.data());
    }
};
