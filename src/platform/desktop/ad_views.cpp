// The advert overlays, drawn with the ordinary widgets.
#include "platform/desktop/ad_views.h"
#include "platform/core/i18n.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/resources.h"
#include "platform/media/widgets.h"

namespace platform {

namespace {

const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
const Color kGold = Color::rgba8(0xe8, 0xb6, 0x4c);

// A house advert of the studio that sponsors the adverts.
struct Creative {
    const char* title;
    const char* tagline;
    const char* icon;
    Color colour;
    const char* rating;
    const char* storeId;
};

const char* const kAdvertiser = "Lanternfold Studio";
// TRANSLATORS: the tag on an advert, as the advertising networks write it in your language.
constexpr Msg kAdTag = NC_("advert", "Ad");

std::string byAdvertiser() {
    return fill(tr("by {advertiser}"), {{"advertiser", kAdvertiser}});
}

// Room for the tag's word in the language spoken, in bold letters of `size`: reckoned from its
// characters (a bold capital is at most three quarters of the size across) rather than
// measured, so that building an advert opens no font; the label shrinks if a word runs wider.
float tagWidthFor(Msg word, int size) {
    size_t chars = 0;
    for (const char* p = tr(word); *p; ++p)
        chars += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return float(chars) * 0.75f * float(size) + float(size) / 2;
}

const Creative kCreatives[] = {
    {"Solitaire Grove", N_("250 calm deals under the old oaks. No timers, no rush.").id,
     "UI/card_back", Color::rgba8(0x2e, 0x7d, 0x5b), "4.8", "org.lanternfold.grove"},
    {"Harbour Mahjong", N_("Match tiles by the sea. A new harbour board every day.").id,
     "UI/icon_moregames", Color::rgba8(0x1f, 0x5f, 0x8b), "4.6", "org.lanternfold.harbour"},
    {"Word Lantern", N_("Light up the night sky, one word at a time.").id, "UI/star_full",
     Color::rgba8(0x6a, 0x3d, 0x8f), "4.7", "org.lanternfold.lantern"},
    {"Bridge Club Evenings", N_("Find a partner, bid boldly and win the rubber.").id,
     "UI/icon_profile", Color::rgba8(0x8b, 0x3a, 0x2e), "4.5", "org.lanternfold.bridge"},
};

const Creative& creativeAt(int i) {
    int n = int(std::size(kCreatives));
    return kCreatives[((i % n) + n) % n];
}

Color darker(Color c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

void addStars(Object& parent, Vec2 at, const char* rating) {
    for (int i = 0; i < 5; ++i) {
        auto& s = addImage(parent, "Star" + std::to_string(i), resources().sprite("UI/star_full"),
                           {at.x + 30.f * float(i), at.y}, {26, 26});
        s.raycastTarget = false;
    }
    addText(parent, "Rating", rating, {.size = 20, .bold = true, .color = Color::white()},
            {at.x + 190, at.y}, {60, 30});
}

// Opens the advertised game's store page; the advert stays open.
void addInstall(Object& parent, const Creative& c, Vec2 pos, Vec2 size, int fontSize) {
    auto& b =
        addButton(parent, "Install", "install", resources().sprite("UI/button_primary"), pos, size,
                  N_("Install"), {.size = fontSize, .bold = true, .color = kCharcoal}, 24);
    std::string url = std::string("market://details?id=") + c.storeId;
    b.onClick.push_back([url] { openUrl(url); });
}

Vec2 bannerCentre(BannerAnchor a) {
    const float w = 320, h = 50, margin = 6;
    const float top = kCanvasHeight / 2 - h / 2 - margin, bottom = -top;
    const float left = -kCanvasWidth / 2 + w / 2 + margin;
    // Top-right: left of the 56-unit corner buttons, so they stay free.
    const float right = kCanvasWidth / 2 - w / 2 - 84;
    switch (a) {
        case BannerAnchor::Top:
            return {0, top};
        case BannerAnchor::Bottom:
            return {0, bottom};
        case BannerAnchor::TopLeft:
            return {left + 78, top};
        case BannerAnchor::TopRight:
            return {right, top};
        case BannerAnchor::BottomLeft:
            return {left, bottom};
        case BannerAnchor::BottomRight:
            return {kCanvasWidth / 2 - w / 2 - margin, bottom};
        case BannerAnchor::Center:
            return {0, 0};
    }
    return {0, top};
}

}  // namespace

int adCreativeCount() {
    return int(std::size(kCreatives));
}

void AdvertView::awake() {
    shownAt_ = object().engine() ? object().engine()->clock().realtime() : 0;
}

double AdvertView::remaining() const {
    double total = params_.format == AdFormat::Rewarded ? params_.videoSeconds : params_.closeAfter;
    return std::max(0.0, total - shownFor());
}

Sequence AdvertView::run() {
    if (params_.format == AdFormat::Rewarded) {
        closable_ = true;  // at any time; before the end it pays nothing
        refresh();
        co_await WaitForSecondsRealtime(params_.videoSeconds);
        finished_ = true;
    } else {
        refresh();
        if (params_.closeAfter > 0) co_await WaitForSecondsRealtime(params_.closeAfter);
        closable_ = true;
    }
    refresh();
}

void AdvertView::update() {
    if (clickShield && clickShield->activeSelf() && shownFor() >= kAdvertIgnoresClicksSeconds)
        clickShield->setActive(false);
    refresh();
}

double AdvertView::shownFor() const {
    return object().engine() ? object().engine()->clock().realtime() - shownAt_ : 0;
}

void AdvertView::refresh() {
    double left = remaining();
    int secs = int(std::ceil(left - 1e-6));
    if (closeButton) {
        closeButton->interactable = closable_;
        closeButton->object().setActive(closable_);
    }
    if (!countdown) return;
    if (params_.format == AdFormat::Rewarded) {
        if (!params_.paysReward)
            countdown->text = finished_ ? ""
                                        : fill(tr("Video ends in {seconds} s"),
                                               {{"seconds", std::to_string(secs)}});
        else
            countdown->text =
                finished_ ? std::string(tr("Reward earned - close the video to collect it"))
                          : fill(tr("Reward in {seconds} s"), {{"seconds", std::to_string(secs)}});
        if (progress && params_.videoSeconds > 0)
            progress->fillAmount = float(std::clamp(1.0 - left / params_.videoSeconds, 0.0, 1.0));
    } else {
        countdown->text =
            closable_ ? "" : fill(tr("Close in {seconds}"), {{"seconds", std::to_string(secs)}});
    }
}

void AdvertView::setPaysReward(bool pays) {
    params_.paysReward = pays;
    refresh();
}

void AdvertView::close() {
    if (!closable_ || closed_) return;
    closed_ = true;
    destroy(object());
    logInfo("ads: {} {} closed{}", params_.network, adFormatName(params_.format),
            params_.format == AdFormat::Rewarded ? (finished_ ? " after the whole video" : " early")
                                                 : "");
    if (params_.onClosed) params_.onClosed(finished_);
}

Json AdvertView::stateJson() const {
    return {{"network", params_.network},
            {"format", adFormatName(params_.format)},
            {"path", object().path()},
            {"closable", closable_},
            {"takesClicks", !(clickShield && clickShield->activeSelf())},
            {"finished", finished_},
            {"remaining", std::round(remaining() * 100) / 100},
            {"testAd", params_.testAd},
            {"paysReward", params_.format == AdFormat::Rewarded && params_.paysReward},
            {"advertiser", kAdvertiser},
            {"title", creativeAt(params_.creative).title}};
}

AdvertView& showFullScreenAdvert(Engine& engine, AdViewParams params) {
    const Creative& c = creativeAt(params.creative);
    Object& o = engine.overlayRoot().createChild("Advert");
    o.setSize(kCanvasWidth, kCanvasHeight);
    o.addComponent<ImageView>(nullptr, Color::rgba8(0x10, 0x14, 0x18)).raycastTarget = true;
    auto& fade = o.addComponent<FadeGroup>();
    fade.alpha = 0;
    tweenValue(o, 0, 1, 0.25).setIgnoreTimeScale().onUpdate([&fade](float v) { fade.alpha = v; });

    // The creative: a coloured card with the game's picture, name, tagline, rating and button.
    Object& card = o.createChild("Creative");
    card.setSize(820, 460);
    card.setLocalPosition(0, -10);
    card.addComponent<ImageView>(resources().sprite("UI/panel"), c.colour).sliceBorder = 24;
    Object& art = card.createChild("Art");
    art.setSize(260, 260);
    art.setLocalPosition(-250, 40);
    art.addComponent<ImageView>(resources().sprite("UI/panel"), darker(c.colour, 0.7f))
        .sliceBorder = 24;
    addImage(art, "Icon", resources().sprite(c.icon), {0, 0}, {170, 170}).raycastTarget = false;
    // Long names shrink to the panel rather than run over its edge.
    auto& title = addText(card, "Title", c.title,
                          {.size = 44, .bold = true, .color = Color::white(), .outline = true},
                          {150, 130}, {480, 60});
    title.shrinkToFit = true;
    title.minSize = 26;
    addText(card, "Tagline", Msg{c.tagline},
            {.size = 22, .color = Color::white(), .wrapWidth = 460}, {150, 50}, {480, 90})
        .shrinkToFit = true;
    addStars(card, {-75, -20}, c.rating);
    addText(card, "Free", N_("Free  -  no account needed"),
            {.size = 18, .color = Color{1, 1, 1, 0.85f}}, {150, -70}, {480, 30})
        .shrinkToFit = true;
    addInstall(card, c, {150, -150}, {260, 70}, 28);
    auto& by = addText(card, "By", std::string(), {.size = 16, .color = Color{1, 1, 1, 0.8f}},
                       {-250, -150}, {260, 30})
                   .say(byAdvertiser);
    by.style.align = kAlignCentre;
    by.shrinkToFit = true;

    // The advert's chrome: the "Ad" tag, who pays for it, the countdown and the close button.
    Object& tag = o.createChild("AdTag");
    // As wide as the word in the language spoken, from the corner.
    const TextStyle tagStyle{.size = 18, .bold = true, .color = kCharcoal, .align = kAlignCentre};
    const float tagWidth = std::max(54.f, tagWidthFor(kAdTag, 18));
    tag.setSize(tagWidth, 30);
    tag.setLocalPosition(-622 + tagWidth / 2, 330);
    tag.addComponent<ImageView>(resources().sprite("UI/panel"), kGold).sliceBorder = 12;
    addText(tag, "Text", kAdTag, tagStyle, {0, 0}, {tagWidth, 30}).shrinkToFit = true;
    addText(o, "Sponsor", std::string(), {.size = 16, .color = Color{1, 1, 1, 0.7f}},
            {-330 + tagWidth - 54, 330}, {460, 30})
        .say([network = params.network] {
            return fill(tr("Sponsored - {advertiser}  ({network})"),
                        {{"advertiser", kAdvertiser}, {"network", network}});
        })
        .shrinkToFit = true;
    if (params.testAd) {
        addText(o, "TestAd", N_("Test Ad"),
                {.size = 22, .bold = true, .color = kGold, .align = kAlignCentre}, {0, 290},
                {300, 34});
    }

    auto& view = o.addComponent<AdvertView>(std::move(params));
    view.countdown =
        &addText(o, "Countdown", "",
                 {.size = 20, .bold = true, .color = Color::white(), .align = kAlignRight},
                 {380, 330}, {380, 30});
    if (view.params().format == AdFormat::Rewarded) {
        Object& bar = o.createChild("Progress");
        bar.setSize(820, 10);
        bar.setLocalPosition(0, -290);
        bar.addComponent<ImageView>(nullptr, Color{1, 1, 1, 0.15f}).raycastTarget = false;
        view.progress = &addImage(bar, "Fill", nullptr, {0, 0}, {820, 10}, kGold);
        view.progress->raycastTarget = false;
        view.progress->fillAmount = 0;
    }
    auto& closeBtn =
        addButton(o, "Close", "close", resources().sprite("UI/icon_close"), {600, 320}, {56, 56});
    Ref<AdvertView> ref(&view);
    closeBtn.onClick.push_back([ref] {
        if (ref) ref->close();
    });
    view.closeButton = &closeBtn;
    // A click already on its way when the advert appears was aimed at what was under it: for
    // the advert's first moments a clear shield over its buttons takes every click, so that
    // click goes nowhere rather than to the close or install. It stops a pixel short of the
    // canvas, so that it does not count as a pop-up of its own over the advert (which would
    // hide the advert's close as covered); the backdrop around takes the clicks there.
    Object& shield = o.createChild("ClickShield");
    shield.setSize(kCanvasWidth, kCanvasHeight - 2);
    shield.addComponent<ImageView>(nullptr, Color{0, 0, 0, 0}).raycastTarget = true;
    view.clickShield = &shield;
    view.startCoroutine(view.run(), "advert");
    return view;
}

Object& showBannerView(Engine& engine, BannerAnchor anchor, int creative, bool testAd) {
    const Creative& c = creativeAt(creative);
    Object& o = engine.overlayRoot().createChild("AdBanner");
    o.setSize(320, 50);
    Vec2 at = bannerCentre(anchor);
    o.setLocalPosition(at.x, at.y);
    o.addComponent<ImageView>(resources().sprite("UI/panel"), c.colour).sliceBorder = 12;
    addImage(o, "Icon", resources().sprite(c.icon), {-134, 0}, {38, 38}).raycastTarget = false;
    addText(o, "Title", std::string(), {.size = 17, .bold = true, .color = Color::white()},
            {-26, 9}, {170, 24})
        .say([testAd, title = c.title] {
            return testAd ? fill(tr("Test Ad - {title}"), {{"title", title}}) : std::string(title);
        })
        .shrinkToFit = true;
    addText(o, "Tagline", std::string(), {.size = 14, .color = Color{1, 1, 1, 0.8f}}, {-26, -11},
            {170, 20})
        .say(byAdvertiser)
        .shrinkToFit = true;
    addInstall(o, c, {110, 0}, {96, 34}, 16);
    Object& tag = o.createChild("AdTag");
    // As wide as the word in the language spoken, from the corner.
    const TextStyle tagStyle{.size = 14, .bold = true, .color = kCharcoal, .align = kAlignCentre};
    const float tagWidth = std::max(24.f, tagWidthFor(kAdTag, 14));
    tag.setSize(tagWidth, 16);
    // Hung from the banner's edge towards the middle of the canvas, clear of its title in any
    // language and inside the canvas wherever the banner is.
    tag.setLocalPosition(-160 + tagWidth / 2, at.y > 0 ? -33 : 33);
    tag.addComponent<ImageView>(nullptr, kGold).raycastTarget = false;
    addText(tag, "Text", kAdTag, tagStyle, {0, 0}, {tagWidth, 16}).shrinkToFit = true;
    return o;
}

AdvertView* topFullScreenAdvert(Engine& engine) {
    const auto& children = engine.overlayRoot().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->destroyed() || !(*it)->activeInHierarchy()) continue;
        if (auto* v = (*it)->getComponent<AdvertView>()) return v;
    }
    return nullptr;
}

Json openAdvertsJson(Engine& engine) {
    Json a = Json::array();
    for (auto& ch : engine.overlayRoot().children()) {
        if (ch->destroyed() || !ch->activeInHierarchy()) continue;
        if (auto* v = ch->getComponent<AdvertView>()) a.push_back(v->stateJson());
    }
    return a;
}

}  // namespace platform
