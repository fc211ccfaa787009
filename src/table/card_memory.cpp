// The card memory: public events in, places of the cards out.
#include "table/card_memory.h"

#include <algorithm>

// Each card has one entry in place_, and a card in Place::Hand is also named in holder_ and listed
// in that seat's known_ row; the events below keep the three in step. Hand sizes count unseen
// cards too. With no talon left after the deal, the trump card stays Unseen.
void CardMemory::deal(int players, CardId trumpCard) {
    players_ = std::clamp(players, 2, kMaxSeats);
    trumpCard_ = trumpCard;
    talonCount_ = kDeckSize - 6 * players_;
    place_.fill(Place::Unseen);
    holder_.fill(-1);
    for (CardRow& k : known_) k.clear();
    handSize_.fill(0);
    for (int i = 0; i < players_; ++i) handSize_[size_t(i)] = 6;
    table_.clear();
    if (talonCount_ > 0) place_[trumpCard] = Place::TalonBottom;
}

void CardMemory::forget(int seat, CardId card) {
    if (seat >= 0 && seat < kMaxSeats) known_[size_t(seat)].remove(card);
}

void CardMemory::thrown(int seat, CardId card) {
    if (seat < 0 || seat >= players_ || card >= kDeckSize) return;
    // Must run before holder_ is reset, as it names the row to clean; a holder of -1 is ignored by
    // forget().
    forget(holder_[card], card);
    place_[card] = Place::Table;
    holder_[card] = -1;
    handSize_[size_t(seat)] = std::max(0, handSize_[size_t(seat)] - 1);
    if (!table_.contains(card)) table_.push(card);
}

void CardMemory::taken(int seat) {
    if (seat < 0 || seat >= players_) return;
    for (CardId card : table_) {
        place_[card] = Place::Hand;
        holder_[card] = int8_t(seat);
        known_[size_t(seat)].push(card);
    }
    // Needs the table's size, so it comes before the clear.
    handSize_[size_t(seat)] += table_.size();
    table_.clear();
}

void CardMemory::discarded() {
    for (CardId card : table_) place_[card] = Place::Discard;
    table_.clear();
}

void CardMemory::drew(int seat) {
    if (seat < 0 || seat >= players_ || talonCount_ <= 0) return;
    --talonCount_;
    handSize_[size_t(seat)] += 1;
    // The draw that empties the talon takes the trump card from the bottom.
    if (talonCount_ == 0 && place_[trumpCard_] == Place::TalonBottom) {
        place_[trumpCard_] = Place::Hand;
        holder_[trumpCard_] = int8_t(seat);
        known_[size_t(seat)].push(trumpCard_);
    }
}

std::span<const CardId> CardMemory::knownHand(int seat) const {
    if (seat < 0 || seat >= kMaxSeats) return {};
    const CardRow& k = known_[size_t(seat)];
    // A view into known_, not a copy: later events change what it shows.
    return {k.begin(), k.end()};
}
