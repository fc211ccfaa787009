// The card memory: public events in, places of the cards and the hands' layouts out.
#include "table/card_memory.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int kHandSize = 6;
constexpr int kMaxAttacks = 6;  // attack cards in one bout, throw-ins included

// Every card of a rank in `ranks` (bits by rank).
uint64_t cardsOfRanks(uint32_t ranks) {
    uint64_t bits = 0;
    for (CardId c = 0; c < kDeckSize; ++c)
        if ((ranks >> rankOf(c)) & 1u) bits |= cardBit(c);
    return bits;
}

// Every card that beats `attack`.
uint64_t beatersOf(CardId attack, int trump) {
    uint64_t bits = 0;
    for (CardId c = 0; c < kDeckSize; ++c)
        if (RoundModel::beats(c, attack, trump)) bits |= cardBit(c);
    return bits;
}

}  // namespace

void HandLayout::erase(int i) {
    if (i < 0 || i >= size) return;
    std::copy(at.begin() + i + 1, at.begin() + size, at.begin() + i);
    --size;
}

int HandLayout::unknown() const {
    int n = 0;
    for (int i = 0; i < size; ++i) n += at[size_t(i)].card == kNoCardId ? 1 : 0;
    return n;
}

void CardMemory::deal(int players, CardId trumpCard, int deck) {
    players_ = std::clamp(players, 2, kMaxSeats);
    trumpCard_ = trumpCard;
    talonCount_ = std::max(0, deck - kHandSize * players_);
    place_.fill(Place::Unseen);
    for (CardId c = 0; c < kDeckSize; ++c)
        if (!inDeck(c, deck)) place_[c] = Place::NotDealt;
    holder_.fill(-1);
    for (CardRow& k : known_) k.clear();
    handSize_.fill(0);
    for (HandLayout& l : layout_) l = HandLayout{};
    for (int i = 0; i < players_; ++i) {
        handSize_[size_t(i)] = kHandSize;
        for (int k = 0; k < kHandSize; ++k) layout_[size_t(i)].push({.dealt = true});
    }
    table_.clear();
    infers_ = true;
    if (talonCount_ > 0) place_[trumpCard] = Place::TalonBottom;
}

void CardMemory::rulesAre(const Rules& rules) {
    if (rules.isDefault() || !infers_) return;
    infers_ = false;
    for (HandLayout& l : layout_)
        for (int i = 0; i < l.size; ++i) l.at[size_t(i)].excluded = l.at[size_t(i)].doubtful = 0;
}

void CardMemory::forget(int seat, CardId card) {
    if (seat >= 0 && seat < kMaxSeats) known_[size_t(seat)].remove(card);
}

void CardMemory::mark(int seat, uint64_t bits, bool certain) {
    if (seat < 0 || seat >= players_ || !infers_) return;
    HandLayout& l = layout_[size_t(seat)];
    for (int i = 0; i < l.size; ++i) {
        HandSlot& s = l.at[size_t(i)];
        if (s.card != kNoCardId) continue;
        (certain ? s.excluded : s.doubtful) |= bits;
    }
}

void CardMemory::thrown(int seat, CardId card) {
    if (seat < 0 || seat >= players_ || card >= kDeckSize) return;
    forget(holder_[card], card);
    place_[card] = Place::Table;
    holder_[card] = -1;
    handSize_[size_t(seat)] = std::max(0, handSize_[size_t(seat)] - 1);
    HandLayout& l = layout_[size_t(seat)];
    int gone = -1;
    for (int i = 0; i < l.size && gone < 0; ++i)
        if (l.at[size_t(i)].card == card) gone = i;
    if (gone < 0) {
        // From an unknown place: which one is not known. Dropping the most constrained place
        // that may have held it keeps only what is certainly true of the others.
        int most = -1;
        for (int i = 0; i < l.size; ++i) {
            const HandSlot& s = l.at[size_t(i)];
            if (s.card != kNoCardId || (s.excluded & cardBit(card))) continue;
            if (gone < 0 || std::popcount(s.excluded) > most) {
                gone = i;
                most = std::popcount(s.excluded);
            }
        }
        if (gone < 0) {
            // Play contradicts what was concluded (it cannot under the rules, but a view is not
            // a proof): forget the conclusions about this hand rather than sample impossible deals.
            for (int i = 0; i < l.size; ++i) l.at[size_t(i)].excluded = 0;
            for (int i = 0; i < l.size && gone < 0; ++i)
                if (l.at[size_t(i)].card == kNoCardId) gone = i;
        }
    }
    l.erase(gone);
    if (!table_.contains(card)) {
        thrower_[size_t(table_.size())] = int8_t(seat);
        table_.push(card);
    }
}

void CardMemory::inferFromTake(int taker) {
    // The bout alternates attack and cover until the defender takes: the card after its last
    // cover is the one it took on, and every later card is a throw-in.
    const int n = table_.size();
    int lastCover = -1;
    for (int i = 0; i < n; ++i)
        if (thrower_[size_t(i)] == taker) lastCover = i;
    const int refused = lastCover + 1;
    if (refused >= n) return;
    const CardId toBeat = table_[refused];
    mark(taker, beatersOf(toBeat, suitOf(trumpCard_)), false);
    if (players_ < 3) return;  // no throw-ins at two seats

    // The throw-in turns go from the last attacker round the table, past the defender; a seat
    // keeps its turn while it has a card of a rank on the table. So every seat passed over, and
    // at the end every seat when an attack slot is left, holds none of those ranks.
    uint32_t ranks = 0;
    for (CardId c : table_) ranks |= 1u << rankOf(c);
    const uint64_t none = cardsOfRanks(ranks);
    std::array<int, kMaxSeats> order{};
    int seats = 0;
    const int start = thrower_[size_t(refused)];
    for (int k = 0; k < players_; ++k) {
        const int seat = (start + k) % players_;
        if (seat != taker) order[size_t(seats++)] = seat;
    }
    int attacks = 0;
    for (int i = 0; i < n; ++i) attacks += thrower_[size_t(i)] != taker ? 1 : 0;
    auto passedOver = [&](int seat) {
        if (seat != kUserSeat) mark(seat, none, true);  // only seat 0 may decline
    };
    int at = 0;
    for (int i = refused + 1; i < n; ++i) {
        const int by = thrower_[size_t(i)];
        int k = at;
        while (k < seats && order[size_t(k)] != by) ++k;
        if (k == seats) return;  // not the order the rules follow: conclude nothing more
        for (; at < k; ++at) passedOver(order[size_t(at)]);
    }
    if (attacks < kMaxAttacks)
        for (; at < seats; ++at) passedOver(order[size_t(at)]);
}

void CardMemory::taken(int seat) {
    if (seat < 0 || seat >= players_) return;
    inferFromTake(seat);
    for (CardId card : table_) {
        place_[card] = Place::Hand;
        holder_[card] = int8_t(seat);
        known_[size_t(seat)].push(card);
        layout_[size_t(seat)].push({.card = card});
    }
    handSize_[size_t(seat)] += table_.size();
    table_.clear();
}

void CardMemory::inferFromDiscard() {
    // A bout of attack, cover, attack, cover … that ends before its fifth cover, with both
    // seats still holding cards, ended because the attacker added nothing more.
    const int n = table_.size();
    if (n < 2 || n % 2 != 0 || n >= 10) return;
    const int attacker = thrower_[0], defender = thrower_[1];
    for (int i = 0; i < n; ++i)
        if (thrower_[size_t(i)] != (i % 2 == 0 ? attacker : defender)) return;
    if (attacker < 0 || attacker >= players_ || handSize_[size_t(attacker)] == 0 ||
        handSize_[size_t(defender)] == 0)
        return;
    uint32_t ranks = 0;
    for (CardId c : table_) ranks |= 1u << rankOf(c);
    mark(attacker, cardsOfRanks(ranks), false);
}

void CardMemory::discarded() {
    inferFromDiscard();
    for (CardId card : table_) place_[card] = Place::Discard;
    table_.clear();
}

void CardMemory::drew(int seat) {
    if (seat < 0 || seat >= players_ || talonCount_ <= 0) return;
    --talonCount_;
    handSize_[size_t(seat)] += 1;
    if (talonCount_ == 0 && place_[trumpCard_] == Place::TalonBottom) {
        place_[trumpCard_] = Place::Hand;
        holder_[trumpCard_] = int8_t(seat);
        known_[size_t(seat)].push(trumpCard_);
        layout_[size_t(seat)].push({.card = trumpCard_});
    } else {
        layout_[size_t(seat)].push({});
    }
}

std::span<const CardId> CardMemory::knownHand(int seat) const {
    if (seat < 0 || seat >= kMaxSeats) return {};
    const CardRow& k = known_[size_t(seat)];
    // A view into known_, not a copy: later events change what it shows.
    return {k.begin(), k.end()};
}
