// Small print and icons read on what lies under them: the free-keys offers, the settings rows
// and the leaderboard (the user's gold row, another row and the user's standing) are drawn as
// the game draws them into the off-screen canvas, and every text is measured against its ground
// there (at least 4.5:1) and every icon against the ground around it (at least 3:1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "lobby/earn_free_chips.h"
#include "luminance.h"
#include "platform/core/engine.h"
#include "platform/media/canvas.h"
#include "platform/media/image.h"
#include "platform/media/render.h"
#include "screens/draws.h"
#include "screens/leaderboard_view.h"
#include "state/gs.h"

namespace {

using namespace platform;

using mirel::testing::luminance;
constexpr auto ratio = mirel::testing::contrastRatio;

std::vector<double> lumsIn(const Image& shot, Rect r, Rect hole = {}) {
    std::vector<double> out;
    for (int y = std::max(0, int(r.y)); y < std::min(shot.height(), int(r.y + r.h)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(shot.width(), int(r.x + r.w)); ++x)
            if (!hole.contains({float(x), float(y)})) out.push_back(luminance(shot.pixel(x, y)));
    std::sort(out.begin(), out.end());
    return out;
}

// Text: its rectangle is mostly ground, so the ground is the median; the ink is the far end on
// the side of the text's own colour (its glyphs' cores), past the soft edges and any outline.
double textContrast(const Image& shot, Rect r, Color ink) {
    const auto lum = lumsIn(shot, r);
    const double ground = lum[lum.size() / 2];
    const double inkLum = 0.2126 * ink.r + 0.7152 * ink.g + 0.0722 * ink.b;
    const double far = inkLum > ground ? lum[lum.size() * 99 / 100] : lum[lum.size() / 100];
    return ratio(far, ground);
}

// An icon: the ground is what lies around its rectangle, the ink the end of its pixels farthest
// from that.
double iconContrast(const Image& shot, Rect r) {
    const auto ring =
        lumsIn(shot, {r.x - 5, r.y - 5, r.w + 10, r.h + 10}, {r.x - 1, r.y - 1, r.w + 2, r.h + 2});
    const double ground = ring[ring.size() / 2];
    const auto lum = lumsIn(shot, r);
    return std::max(ratio(lum[lum.size() * 2 / 100], ground),
                    ratio(lum[lum.size() * 98 / 100], ground));
}

class DetailContrast : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = mirel::testing::makeHeadlessApp(dir_.path);
        ASSERT_TRUE(app_);
        app_->stepFrame();
        ASSERT_TRUE(GS::Inst);
    }
    void settle() {
        for (int i = 0; i < 90; ++i) app_->engine().step(kFrameSeconds);
    }
    std::shared_ptr<Image> shoot() {
        auto canvas = Canvas::createOffscreen(1280, 720);
        renderEngine(app_->engine(), *canvas);
        canvas->present();
        return canvas->readPixels();
    }
    // Every text and every icon (a picture without a graphic under it: no frame, no button) of
    // the named subtrees, measured.
    void measure(const Image& shot, Object& root, const std::vector<std::string>& parts,
                 const std::vector<std::string>& icons,
                 const std::vector<std::string>& covered = {}) {
        for (const std::string& part : parts) {
            Object* o = root.find(part);
            ASSERT_TRUE(o) << part;
            std::vector<TextView*> texts;
            o->getComponentsInChildren(texts);
            ASSERT_FALSE(texts.empty()) << part;
            for (TextView* t : texts) {
                if (t->text.empty()) continue;
                if (std::find(covered.begin(), covered.end(), t->object().name()) != covered.end())
                    continue;
                EXPECT_GE(textContrast(shot, t->object().screenRect(), t->color), 4.5)
                    << t->object().path() << " \"" << t->text << "\"";
            }
        }
        for (const std::string& icon : icons) {
            Object* o = root.find(icon);
            ASSERT_TRUE(o) << icon;
            EXPECT_GE(iconContrast(shot, o->screenRect()), 3.0) << o->path();
        }
    }

    mirel::testing::ScratchDir dir_{"mirel-detail-contrast"};
    std::unique_ptr<mirel::App> app_;
};

TEST_F(DetailContrast, TheFreeKeysOffers) {
    RandomDraws draws;
    Object& o = BuildEarnFreeChips(app_->engine().overlayRoot(), draws);
    settle();
    auto shot = shoot();
    ASSERT_TRUE(shot);
    Object& panel = *o.find("Popup");
    measure(
        *shot, panel, {"Intro", "VideoOffer", "ShareOffer"},
        {"VideoOffer/Icon", "ShareOffer/Icon", "VideoOffer/Amount/Key", "ShareOffer/Amount/Key"});
}

TEST_F(DetailContrast, TheSettingsRows) {
    ASSERT_TRUE(GS::Inst->settingPrefeb());
    GS::Inst->settingPrefeb()(app_->engine().overlayRoot());
    settle();
    auto shot = shoot();
    ASSERT_TRUE(shot);
    Object& panel = *app_->engine().findPath("SettingUI/Popup");
    std::vector<std::string> icons;
    for (const char* row :
         {"sound", "music", "vibrate", "haptic", "fourcolour", "largecards", "robots"})
        icons.push_back(std::string("Switches/Row_") + row + "/Icon");
    // The robots' switch writes both choices on its track; the chosen one's caption lies under
    // the lit marker, which carries its own.
    ASSERT_TRUE(panel.find("Switches/Row_robots/Switch_robots/RobotsClassic")->activeSelf());
    measure(*shot, panel, {"Switches", "Links", "versionNumber"}, icons, {"Label_Classic"});
}

TEST_F(DetailContrast, TheLeaderboardRows) {
    LeaderboardView& view = OpenLeaderboardView(app_->engine().overlayRoot(), "board", "p1");
    settle();
    GamesTop top;
    top.top = {{1, "p1", "Guest", 1234},
               {2, "p9", "Ada", 900},
               {3, "p8", "Ivo", 800},
               {4, "p7", "Lea", 700}};
    top.me = GamesTopEntry{1, "", "", 1234};
    view.Show(top);
    settle();
    auto shot = shoot();
    ASSERT_TRUE(shot);
    ASSERT_TRUE(view.rows[0]->find("Glow")->activeSelf());  // the user's own, gold row
    Object& panel = *view.panel;
    measure(*shot, panel, {"Heads", "Row0", "Row1", "Row3", "Me"},
            {"Row0/KeyIcon", "Row1/KeyIcon", "Me/KeyIcon"});
}

}  // namespace
