// The web-page pop-up: controller and template.
#include "screens/web_view_ui.h"

#include <algorithm>
#include <regex>

#include "platform/core/engine.h"
#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/tween.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/resources.h"
#include "screens/popup_frame.h"
#include "state/gs.h"

using namespace platform;

namespace {

// True when the address holds a registered secret (the access token of the more-games page).
bool carriesSecret(const std::string& url) {
    return maskSecrets(url) != url;
}

}  // namespace

WebViewUI* WebViewUI::Inst = nullptr;

WebViewUI::WebViewUI() = default;
WebViewUI::~WebViewUI() = default;

void WebViewUI::init(const std::string& titleVal, const std::string& URL) {
    tweenValue(object(), 0, 1, 0.2).onUpdate([this](float v) { ValueUpdateAlpha(v); });
    if (title) title->text = titleVal;
    requested_ = URL;
    startCoroutine(ShowWeb(URL), "ShowWeb");
}

Sequence WebViewUI::ShowWeb(std::string webUrl) {
    if (webViewObject) destroy(webViewObject);
    // The page view lies above the frame, like a native layer, and stays while the frame fades.
    Object& holder = object().createChild("WebViewObject");
    holder.setSize(kCanvasWidth, kCanvasHeight);
    webViewObject = &holder;
    // Margins: left 0, top a fifth of the screen height (fractions dropped), right 0, bottom 0.
    const float top = float(int(kCanvasHeight) / 5);
    Object& view = holder.createChild("PageView");
    view.setSize(kCanvasWidth, kCanvasHeight - top);
    view.setLocalPosition(0, -top / 2);
    PageView& pv = view.addComponent<PageView>();
    page_ = &pv;
    pv.onMessage = [](const std::string& m) { logInfo("CallFromJS[{}]", m); };
    pv.onError = [ref = Ref<WebViewUI>(this)](const std::string& e) {
        if (ref) ref->onPageError(e);
    };
    pv.onStarted = [](const std::string& u) { logInfo("CallOnStarted[{}]", u); };
    pv.onLink = [ref = Ref<WebViewUI>(this)](const std::string& u) {
        if (ref) ref->openLink(u);
    };
    pv.onLoaded = [ref = Ref<PageView>(&pv)](const std::string& u) {
        logInfo("CallOnLoaded[{}]", u);
        if (ref) ref->postMessage("ua=" + ref->userAgent);
    };
    holder.setActive(true);
    pv.setBackground(Color::white());
    // The maker's server answers a token-bearing page only with its token, so the browser could
    // show nothing but a refusal without it; such a page is offered in the app alone.
    inAppOnly_ = carriesSecret(webUrl);
    if (browserButton) browserButton->setActive(!inAppOnly_);
    if (webUrl.rfind("http", 0) == 0) {
        std::string u;
        for (char c : webUrl) u += c == ' ' ? std::string("%20") : std::string(1, c);
        loaded_ = u;
        pv.loadUrl(u);
    } else {
        logWarn("web view: not a web address: {}", webUrl);
        pv.showMessage(tr("This page could not be loaded."),
                       tr("No address was given for this page."));
    }
    co_return;
}

std::filesystem::path WebViewUI::shippedCopyFor(const std::string& url) const {
    if (shippedPages.empty()) return {};
    // The path of the address: after "scheme://host", before any query or fragment.
    size_t s = url.find("://");
    if (s == std::string::npos) return {};
    size_t p = url.find('/', s + 3);
    if (p == std::string::npos) return {};
    std::string path = url.substr(p, url.find_first_of("?#", p) - p);
    static const std::regex kRules("^/rules/([A-Za-z0-9_-]{1,64})/?$");
    std::smatch m;
    // The copy in the player's language when one ships, else the English one.
    const std::string_view code = language().code;
    auto inLanguage = [&](const std::filesystem::path& folder, const std::string& stem) {
        std::error_code ec;
        const std::filesystem::path own = folder / (stem + "." + std::string(code) + ".html");
        if (code != "en" && std::filesystem::is_regular_file(own, ec)) return own;
        return folder / (stem + ".html");
    };
    if (std::regex_match(path, m, kRules)) return inLanguage(shippedPages / "rules", m[1].str());
    if (path == "/home/privacy" || path == "/home/privacy/")
        return inLanguage(shippedPages, "privacy");
    return {};
}

void WebViewUI::onPageError(const std::string& error) {
    logInfo("CallOnError[{}]", error);
    if (!page_) return;
    std::filesystem::path copy = shippedCopyFor(page_->url());
    if (copy.empty()) return;
    if (auto html = readFile(copy, 1 << 20)) {
        page_->showHtml(*html, page_->url(),
                        tr("Offline copy: this page could not be fetched, so the copy that came "
                           "with the game is shown."));
        logInfo("web view: showing the offline copy {}", copy.string());
    } else {
        logWarn("web view: no offline copy at {}", copy.string());
    }
}

void WebViewUI::onEnable() {
    if (Engine* e = object().engine()) e->input().focusManager().addKeyHandler(*this);
}

bool WebViewUI::onKey(const std::string& key) {
    ScrollView* s = page_ ? page_->scroller() : nullptr;
    Engine* e = object().engine();
    // Only while the page is the top pop-up: an alert above it keeps its own arrows.
    if (!s || closing_ || !e || !e->input().focusManager().reachable(s->object())) return false;
    const float line = s->wheelStep;
    const float screen = std::max(line, s->object().size().y - line);  // a line stays in view
    if (key == "down")
        s->setOffset(s->offset() + line);
    else if (key == "up")
        s->setOffset(s->offset() - line);
    else if (key == "pagedown")
        s->setOffset(s->offset() + screen);
    else if (key == "pageup")
        s->setOffset(s->offset() - screen);
    else if (key == "home")
        s->setOffset(0);
    else if (key == "end")
        s->setOffset(s->scrollRange());
    else
        return false;
    return true;
}

void WebViewUI::update() {
    Engine* e = object().engine();
    // The key is taken whenever the page is on top, and acted on only once it is fully open.
    if (e && webViewObject && e->input().focusManager().backPressedFor(*webViewObject) &&
        object().localScale().x == 1.f)
        closeWebView();
}

void WebViewUI::closeWebView() {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    if (closing_) return;
    closing_ = true;
    tweenValue(object(), webViewRuleUI ? webViewRuleUI->alpha : 1, 0, 0.4)
        .onUpdate([this](float v) { ValueUpdateAlpha(v); })
        .onComplete([this] { CloseScreen(); });
}

Json WebViewUI::stateJson() const {
    Json web = {
        {"title", title ? title->text : ""}, {"url", requestedUrl()}, {"loadedUrl", loadedUrl()}};
    if (page_) web["page"] = page_->stateJson();
    return web;
}

std::string WebViewUI::requestedUrl() const {
    return maskSecrets(requested_);
}
std::string WebViewUI::loadedUrl() const {
    return maskSecrets(loaded_);
}

void WebViewUI::openLink(const std::string& url) {
    if (!carriesSecret(url)) {
        openUrl(url);
        return;
    }
    // A link back into the token-bearing page (its own fragment, another of its pages) stays here.
    if (!page_) return;
    loaded_ = url;
    page_->loadUrl(url);
}

void WebViewUI::openInBrowser() {
    if (GS::Inst) GS::Inst->PlaySFX(0);
    std::string u = loaded_.empty() ? requested_ : loaded_;
    if (u.empty()) return;
    if (inAppOnly_ || carriesSecret(u)) {
        logInfo("web view: {} is shown in the app only", maskSecrets(u));
        return;
    }
    openUrl(u);
}

void WebViewUI::CloseScreen() {
    if (webViewObject && !webViewObject->destroyed()) destroy(webViewObject);
    webViewObject = nullptr;
    page_ = nullptr;
    destroy(gameObject());
}

// ---------------- template ----------------

WebViewUI& MakeWebViewUI(Object& parent, const std::filesystem::path& shippedPages) {
    const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
    Object& o = parent.createChild("WebViewUI");
    o.setSize(kCanvasWidth, kCanvasHeight);
    auto& ui = o.addComponent<WebViewUI>();
    ui.shippedPages = shippedPages;
    Ref<WebViewUI> ref(&ui);

    // The frame: backdrop and title bar over the top fifth; it fades, the page view does not.
    Object& frame = o.createChild("Frame");
    auto& fade = addModalBackdrop(frame);
    ui.webViewRuleUI = &fade;
    const float top = float(int(kCanvasHeight) / 5);
    Object& bar = frame.createChild("TitleBar");
    bar.setSize(kCanvasWidth, top);
    bar.setAnchor({0.5f, 1});
    bar.setPivot({0.5f, 1});
    bar.addComponent<ImageView>(resources().sprite("UI/felt_lobby")).raycastTarget = true;
    Object& strip = bar.createChild("Strip");
    strip.setSize(kCanvasWidth, 6);
    strip.setAnchor({0.5f, 0});
    strip.setPivot({0.5f, 0});
    strip.addComponent<ImageView>(nullptr, Color::rgba8(0xe8, 0xb6, 0x4c)).raycastTarget = false;
    ui.title = &addText(bar, "Title", "", {.size = 36, .bold = true, .color = Color::white(), .align = kAlignCentre, .outline = true},
                        {0, 0}, {760, 60});
    ui.title->shrinkToFit = true;
    auto& back = addButton(bar, "CloseButton", "close", resources().sprite("UI/icon_close"), {590, 0}, {64, 64});
    back.onClick.push_back([ref] {
        if (ref) ref->closeWebView();
    });
    auto& browser = addButton(
        bar, "BrowserButton", "browser", resources().sprite("UI/button_secondary"), {-500, 0},
        {230, 56}, N_("Open in Browser"), {.size = 20, .bold = true, .color = kCharcoal}, 24);
    browser.onClick.push_back([ref] {
        if (ref) ref->openInBrowser();
    });
    ui.browserButton = &browser.object();
    return ui;
}
