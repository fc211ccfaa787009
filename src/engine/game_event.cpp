// Game events as JSON text (written straight into a log line) and as JSON objects, and their hub.
// Both forms give the same members in the same order, the order docs/simulate.md shows.
#include "engine/game_event.h"

#include <charconv>

namespace {

// Twenty-four characters hold any int64_t: the longest, the minimum, has a sign and 19 digits. The
// error code goes unread because to_chars cannot run out of room here, and end marks where the
// digits stop, since no terminator is written.
void appendInt(std::string& out, int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

// A JSON string, escaped as the JSON library writes it (control characters as \u00xx).
void appendString(std::string& out, std::string_view s) {
    static const char* kHex = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        // The switch and the shift below need the unsigned value. Where char is signed, a UTF-8
        // byte such as 0xC3 would be negative, pass the test for control characters and index kHex
        // out of range.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Only control characters without a short form get here: 0x1f gives the digits 1
                // and f after the two zeros. Bytes from 0x80 up are copied as they are, so UTF-8
                // text stays UTF-8.
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// A null card gives an empty name, so a deal without a talon writes its trump as "" and the member
// is still there. The result is a view of the card's own name and must not outlive the card.
std::string_view nameOf(const CARD* c) {
    return c ? std::string_view(c->card_name) : std::string_view();
}

// Writes the names in the span's order; an empty span gives [] and a null entry "".
void appendCards(std::string& out, std::span<CARD* const> cards) {
    out += '[';
    for (size_t i = 0; i < cards.size(); ++i) {
        if (i) out += ',';
        appendString(out, nameOf(cards[i]));
    }
    out += ']';
}

// "key": at the start of a member (every member but the first is preceded by a comma).
void key(std::string& out, const char* k) {
    out += ",\"";
    out += k;
    out += "\":";
}

// Counterpart of appendCards for the object form. Each name is copied into a string, so the result
// does not depend on the cards afterwards.
platform::Json cardsJson(std::span<CARD* const> cards) {
    platform::Json a = platform::Json::array();
    for (CARD* c : cards) a.push_back(std::string(nameOf(c)));
    return a;
}

}  // namespace

const char* gameEventName(GameEventKind kind) {
    switch (kind) {
        case GameEventKind::Deal:
            return "deal";
        case GameEventKind::Throw:
            return "throw";
        case GameEventKind::Take:
            return "take";
        case GameEventKind::Pass:
            return "pass";
        case GameEventKind::Draw:
            return "draw";
        case GameEventKind::End:
            return "end";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so that a
    // compiler can warn when a new kind is not handled.
    return "?";
}

// The first member is written by hand because key puts a comma before its name. A change to a
// member here has to be made in toJson too, or the two forms drift apart.
void appendGameEventMembers(std::string& out, const GameEvent& e) {
    out += "\"event\":";
    appendString(out, gameEventName(e.kind));
    switch (e.kind) {
        case GameEventKind::Deal:
            key(out, "players");
            appendInt(out, e.players);
            key(out, "hands");
            out += '[';
            // The count is raised to zero before the cast, since a negative one would become a
            // huge size_t, and the second test stops at the kMaxSeats spans that an event has.
            for (size_t s = 0; s < size_t(std::max(0, e.players)) && s < e.hands.size(); ++s) {
                if (s) out += ',';
                appendCards(out, e.hands[s]);
            }
            out += ']';
            key(out, "talon");
            appendCards(out, e.cards);
            key(out, "trump");
            appendString(out, nameOf(e.card));
            // Left out for the default rules, so a reader takes a deal without this member as the
            // standard game.
            if (!e.rules.isDefault()) {
                key(out, "rules");
                appendString(out, rulesCode(e.rules));
            }
            break;
        case GameEventKind::Throw:
            key(out, "seat");
            appendInt(out, e.seat);
            key(out, "role");
            appendString(out, userStatusName(e.role));
            key(out, "card");
            appendString(out, nameOf(e.card));
            key(out, "slot");
            appendInt(out, e.slot);
            key(out, "cover");
            out += e.cover ? "true" : "false";
            key(out, "takeStatus");
            out += e.takeStatus ? "true" : "false";
            // Written only when true, unlike cover and takeStatus, which each throw carries.
            if (e.passOn) {
                key(out, "passOn");
                out += "true";
            }
            break;
        case GameEventKind::Take:
        case GameEventKind::Pass:
            key(out, "seat");
            appendInt(out, e.seat);
            key(out, "cards");
            appendCards(out, e.cards);
            break;
        case GameEventKind::Draw:
            key(out, "seat");
            appendInt(out, e.seat);
            key(out, "card");
            appendString(out, nameOf(e.card));
            break;
        case GameEventKind::End:
            key(out, "order");
            out += '[';
            for (size_t i = 0; i < e.order.size(); ++i) {
                if (i) out += ',';
                appendInt(out, e.order[i]);
            }
            out += ']';
            break;
    }
}

// Builds the members with the same cases and conditions as appendGameEventMembers. Names and lists
// are copied, so the object may be kept after the event's spans have gone.
platform::Json toJson(const GameEvent& e) {
    using platform::Json;
    Json j = Json::object();
    j["event"] = gameEventName(e.kind);
    switch (e.kind) {
        case GameEventKind::Deal: {
            j["players"] = e.players;
            Json hands = Json::array();
            // Same bounds as in the text form: a negative count gives no hands, and one above
            // kMaxSeats gives four.
            for (size_t s = 0; s < size_t(std::max(0, e.players)) && s < e.hands.size(); ++s)
                hands.push_back(cardsJson(e.hands[s]));
            j["hands"] = hands;
            j["talon"] = cardsJson(e.cards);
            j["trump"] = std::string(nameOf(e.card));
            if (!e.rules.isDefault()) j["rules"] = rulesCode(e.rules);
            break;
        }
        case GameEventKind::Throw:
            j["seat"] = e.seat;
            j["role"] = userStatusName(e.role);
            j["card"] = std::string(nameOf(e.card));
            j["slot"] = e.slot;
            j["cover"] = e.cover;
            j["takeStatus"] = e.takeStatus;
            if (e.passOn) j["passOn"] = true;
            break;
        case GameEventKind::Take:
        case GameEventKind::Pass:
            j["seat"] = e.seat;
            j["cards"] = cardsJson(e.cards);
            break;
        case GameEventKind::Draw:
            j["seat"] = e.seat;
            j["card"] = std::string(nameOf(e.card));
            break;
        case GameEventKind::End:
            j["order"] = std::vector<int32_t>(e.order.begin(), e.order.end());
            break;
    }
    return j;
}

GameEvents::Subscription GameEvents::listen(Listener listener) {
    // Added while the listeners hear, the new one waits: growing the list would move the
    // callable that is running.
    (emitting_ ? added_ : listeners_).emplace_back(++last_, std::move(listener));
    // Tokens count up from 1, which leaves 0 free to mark an ended entry. The hub drops the
    // listener when the returned handle goes, so the caller has to keep it.
    return Subscription(this, last_);
}

void GameEvents::emit(const GameEvent& event) {
    // A listener may end a subscription (its own too) while it hears: the entry is only marked
    // then, and dropped once every listener has heard, so that nothing runs a freed callable.
    // Listeners added meanwhile hear from the next event on.
    ++emitting_;
    // The token is read just before each call, so a listener that an earlier one has ended no
    // longer hears this event.
    for (auto& [token, listener] : listeners_)
        if (token != 0) listener(event);
    // A listener may itself emit, which makes emitting_ 2 or more. Only the outermost call goes on
    // to change the list, because the outer loops are still walking it.
    if (--emitting_ > 0) return;
    if (removed_) {
        std::erase_if(listeners_, [](const auto& l) { return l.first == 0; });
        removed_ = false;
    }
    // The list may grow now that no callable in it is running. The newcomers go to the end, which
    // keeps listeners in the order they were added.
    for (auto& l : added_) listeners_.push_back(std::move(l));
    added_.clear();
}

// Called by a Subscription that ends. The token is in one list at most, and a token in neither
// changes nothing.
void GameEvents::remove(int token) {
    // Entries of added_ have not been called yet, so they can be erased at once, even during an
    // emit.
    std::erase_if(added_, [token](const auto& e) { return e.first == token; });
    for (auto& l : listeners_)
        if (l.first == token) {
            if (emitting_) {
                // The callable itself stays until the outermost emit has finished, since it may be
                // the one running.
                l.first = 0;
                removed_ = true;
            } else {
                // Erasing invalidates the iterators of the surrounding loop, so the function must
                // return straight after it.
                std::erase_if(listeners_, [token](const auto& e) { return e.first == token; });
            }
            return;
        }
}
