// Suit colours read on every look a card of the hand takes: each face of the standard and the
// four-colour set is drawn as the game draws it in the hand (110x160, with the game's own tint
// for a playable card, a playable trump and a card under the pointer or the keyboard's focus)
// into the off-screen canvas, and the ink of its pips is measured against its paper there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "engine/round_links.h"
#include "luminance.h"
#include "platform/media/canvas.h"
#include "platform/media/image.h"
#include "platform/media/resources.h"
#include "state/gs.h"

namespace {

using namespace platform;

using mirel::testing::luminance;

// Paper and ink of a number card's pip field (away from the border and the corner indices):
// the paper is the bright end of its pixels, the ink the dark end, so the soft edges of the
// pips count for neither. The 6 has ink enough for the dark end to be its pips' core.
double pipContrast(const Image& shot, Rect card) {
    std::vector<double> lum;
    for (int y = int(card.y + card.h / 5); y < int(card.y + card.h * 4 / 5); ++y)
        for (int x = int(card.x + card.w / 4); x < int(card.x + card.w * 3 / 4); ++x)
            lum.push_back(luminance(shot.pixel(x, y)));
    std::sort(lum.begin(), lum.end());
    const double ink = lum[lum.size() * 3 / 100];
    const double paper = lum[lum.size() * 90 / 100];
    return (paper + 0.05) / (ink + 0.05);
}

TEST(CardContrast, EverySuitReadsOnEveryTintOfTheHand) {
    mirel::testing::ScratchDir dir("mirel-card-contrast");
    auto app = mirel::testing::makeHeadlessApp(dir.path);
    ASSERT_TRUE(app);
    app->stepFrame();
    ASSERT_TRUE(GS::Inst);
    struct Look {
        const char* name;
        CardTint tint;
    };
    const Look looks[] = {{"normal", CardTint::Normal},
                          {"playable trump", CardTint::Trump},
                          {"focused or under the pointer", CardTint::Selected}};
    auto canvas = Canvas::createOffscreen(1280, 720);
    for (const char* folder : {"Cards", "CardsFourColour"}) {
        for (const char* suit : {"L", "S", "F", "K"}) {
            const std::string name = std::string(folder) + "/" + suit + "_6";
            auto face = resources().sprite(name);
            ASSERT_TRUE(face && face->image) << name;
            canvas->beginFrame();
            canvas->clear(Color::rgba8(0x1f, 0x6b, 0x43));
            std::vector<Rect> at;
            for (size_t i = 0; i < std::size(looks); ++i) {
                at.push_back({40 + 130 * float(i), 40, 110, 160});
                canvas->drawImage(*face, at.back(), GS::Inst->cardTint(looks[i].tint));
            }
            canvas->present();
            auto shot = canvas->readPixels();
            ASSERT_TRUE(shot);
            for (size_t i = 0; i < std::size(looks); ++i)
                EXPECT_GE(pipContrast(*shot, at[i]), 4.5) << name << ", " << looks[i].name;
        }
    }
}

}  // namespace
