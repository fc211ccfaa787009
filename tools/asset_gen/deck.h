// Card faces and the back, cut from one SVG deck document of the system's card decks. The
// document is a 13x5 grid (rows clubs, diamonds, hearts, spades, then jokers and the back; columns
// ace, 2..10, jack, queen, king). Relies on librsvg to render and cairo to hold the pictures.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "asset_gen/canvas.h"

namespace assetgen {

inline constexpr int kCardWidth = 220;  // 2x the 110x160 hand size
inline constexpr int kCardHeight = 320;
inline constexpr char kSuits[] = {'L', 'S', 'F', 'K'};
inline constexpr int kLowRank = 6;     // the 36-card deck's lowest rank
inline constexpr int kLowestRank = 2;  // the 52-card deck's (house rule deck size)
inline constexpr int kHighRank = 14;   // the ace

struct GridCell {
    int row = 0;
    int column = 0;
};

// Where a game card sits in the deck document: L hearts, S spades, F diamonds, K clubs; rank 14
// is the ace in column 0. Empty for a suit or rank outside the 52 cards (2 to the ace).
std::optional<GridCell> cellOf(char suit, int rank);
inline constexpr GridCell kBackCell{4, 2};

// "L_6", "K_14": the face picture's name without extension.
std::string cardName(char suit, int rank);

// One ink per suit, in the document's row order: clubs, diamonds, hearts, spades.
using SuitInks = std::array<Rgb, 4>;

// The inks of the game's four-colour faces: red hearts, blue diamonds, green clubs and
// near-black spades, each dark enough to read at 4.5:1 or better on the white face under every
// tint a card of the hand takes (plain, trump, lifted, dimmed).
inline const SuitInks kFourColourInks = {hex(0x106a36), hex(0x1d55c0), hex(0xb81c28),
                                         hex(0x20262c)};

// A loaded deck document, ready to render any cell at the card size.
class Deck {
public:
    // Deck names are plain file stems; anything else (paths, empty) is refused before any file
    // is opened. Logs the file and reason and returns empty on failure. With inks, each suit's
    // own colour (its pips and indices) is replaced by that suit's ink before the document is
    // read; the court figures' artwork, drawn in the same colours, keeps them.
    static std::optional<Deck> open(const std::filesystem::path& folder, const std::string& name,
                                    const SuitInks* inks = nullptr);

    // A card at kCardWidth x kCardHeight: the cell scaled to fit, centred, transparent around it.
    Canvas render(GridCell cell) const;
    // The cell scaled so that it is `height` pixels tall, on a canvas of exactly its size.
    Canvas renderAtHeight(GridCell cell, int height) const;
    // The mean colour of the pips of a game suit's 6 (its ink), or empty when it has none.
    std::optional<Rgb> pipInk(char suit) const;
    const std::string& name() const { return name_; }

private:
    Deck(std::string name, SvgPtr svg, double width, double height)
        : name_(std::move(name)), svg_(std::move(svg)), width_(width), height_(height) {}
    void draw(cairo_t* cr, GridCell cell, double scale, double x, double y, double w,
              double h) const;

    std::string name_;
    SvgPtr svg_;
    double width_;  // document size in its own pixels
    double height_;
};

}  // namespace assetgen
