// The drawn pictures of the game, each a named job that renders one PNG. Cards and the pictures
// built from them take the deck; the rest are drawn from code with cairo.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "asset_gen/canvas.h"
#include "asset_gen/deck.h"
#include "asset_gen/roster.h"

namespace assetgen {

// One output picture: its path below the output folder and how to draw it. A picture of the
// four-colour set is drawn from the four-colour deck, every other from the configured deck.
struct Picture {
    std::string path;
    std::function<Canvas(const Deck&)> draw;
    bool fourColour = false;
};

// The folders of the four-colour set: the same names as Cards/ and Suits/, drawn from the
// four-colour deck, for the game's deck setting.
inline constexpr const char* kFourColourCards = "CardsFourColour";
inline constexpr const char* kFourColourSuits = "SuitsFourColour";
// The ranks 2 to 5, which only the 52-card deck of the house rules plays with, in folders of
// their own: Cards/ holds exactly the 36 cards of the game's deck.
inline constexpr const char* kLowCards = "CardsLow";
inline constexpr const char* kFourColourLowCards = "CardsFourColourLow";

// Cards/<suit>_<rank>.png (6 to the ace), CardsLow/<suit>_<rank>.png (2 to 5) and
// UI/card_back.png
std::vector<Picture> cardPictures();
std::vector<Picture> suitPictures();   // Suits/suit_*.png
// CardsFourColour/, CardsFourColourLow/ and SuitsFourColour/suit_*.png (no back: the table
// keeps the configured deck's back whichever faces are shown).
std::vector<Picture> fourColourPictures();
std::vector<Picture> tablePictures();  // UI/: felt, buttons, panels, rings, tags, banners, ...
std::vector<Picture> iconPictures();   // UI/icon_*.png
std::vector<Picture> brandPictures();  // UI/logo.png, UI/discard_stack.png, icon.png
std::vector<Picture> helpPictures();   // Help/page_0..4.png: the help pages' scenes and keys
std::vector<Picture> avatarPictures(const std::vector<Robot>& roster);  // Avatar/, default picture
std::vector<Picture> catalogueArtPictures();  // MoreGames/<keyword>.png of the games catalogue

// A robot face for `id`, round, size x size; the id picks palette and features.
Canvas drawAvatar(int id, int size = 192);

// The suit's colour as the deck prints it, sampled from the pips of its 6.
Rgb suitColour(const Deck& deck, char suit);

}  // namespace assetgen
