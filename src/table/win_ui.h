// WinUI: the result overlay of the play screen. A headline names the winner; the panel lists the
// seats (row i = seat i) with their finishing places and is as tall as the rows it shows; it
// settles the user's keys and statistics, may show an advert, and offers Continue and Exit. A
// win is decorated with sparks (bursts and falling sparks) and the winner's key spinning.
#pragma once

#include <string>
#include <vector>

#include "engine/round_links.h"
#include "platform/core/inst_guard.h"
#include "platform/core/object.h"
#include "platform/media/widgets.h"

class DistributUI;
class WinUI;

// Builds the result overlay (hidden) on the play screen, for the games `round` deals there.
WinUI& BuildResultOverlay(platform::Object& root, DistributUI& round);

class SoloWinCell : public platform::Component {
public:
    // The rows of the games of `round` (held weakly, as the seats hold it).
    explicit SoloWinCell(DistributUI& round);

    std::vector<platform::Object*> winGlow;
    std::vector<platform::TextView*> userNames;
    std::vector<platform::TextView*> keyTexts;
    std::vector<platform::ImageView*> profileImgs;
    std::vector<platform::Object*> playersList;
    std::vector<platform::Object*> winnerTag;  // [0] the user won, [1] another seat won
    std::vector<platform::TextView*> placeTexts;
    std::vector<platform::Component*> keySpin;  // a `Rotate` per row's key, on for the winner's
    std::vector<platform::TextView*> bannerTexts;  // the text on each of winnerTag
    platform::TextView* headline = nullptr;  // the text of the banner shown: "You win!", "Ivo wins"
    std::vector<platform::Object*> buttons;  // Continue and Exit, kept at the panel's foot

    void start() override;
    // Shows rows 0..n-1 and fits the panel (and the banner and buttons on its edges) to them.
    void FitRows(int n);
    void AddSoloWinCell();
    std::string_view typeName() const override { return "SoloWinCell"; }

private:
    platform::Ref<DistributUI> round_;
};

// The round engine's RoundResult (engine/round_links.h).
class WinUI : public platform::Component, public RoundResult {
public:
    static WinUI* Inst;
    ~WinUI() override;

    platform::FadeGroup* _UI = nullptr;
    SoloWinCell* soloWincell = nullptr;
    std::vector<platform::ParticleBurst*> winParticles;
    platform::Object* rectTrans = nullptr;
    bool isOpen = false;
    std::string advertChoice;  // what the advert roll chose: "rewarded", "interstitial", "interstitialOnly", "none"

    void OpenWinUI() override;
    // The advert of the result screen for the drawn number r (0..99): shows it and names it.
    static std::string ResultAdvertRoll(int r);
    void changeAlpha(float val);
    // The win's particle bursts, and sparks that rain down over the table into the catcher
    // (a `DestroyPanSplit`) below the screen's bottom edge.
    void EnableSpark();
    platform::Object* sparkCatcher = nullptr;
    // The play screen is used again (Continue): closed, as built.
    void resetForReuse();
    void onContinueBtnClick();
    void onExitBtnClick();
    void GotoDashboard();

    void awake() override;
    std::string_view typeName() const override { return "WinUI"; }

private:
    // The last member (platform/inst_guard.h).
    platform::InstGuard<WinUI> inst_{this, platform::InstClaim::Later};
};
