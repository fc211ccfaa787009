// WebViewUI: the web-page pop-up used for the rules, the privacy page and the more-games page: a
// title bar with the close button and a button that opens the address in the system browser,
// and below the top fifth of the screen the in-app page view. Pages that cannot be fetched show
// a plain error message; the rules and the privacy page then show the copy shipped with the game.
// An address that carries the access token (the more-games page) stays in the app: it is shown
// and reported masked, the browser button is not offered, and links that carry it open in place.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/focus.h"
#include "platform/core/inst_guard.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/media/widgets.h"
#include "platform/pages/page_view.h"
#include "state/gs.h"

class WebViewUI : public platform::Component, public WebPage, public platform::KeyHandler {
public:
    static WebViewUI* Inst;
    WebViewUI();
    ~WebViewUI() override;

    platform::FadeGroup* webViewRuleUI = nullptr;
    platform::TextView* title = nullptr;
    platform::Object* webViewObject = nullptr;  // made by ShowWeb, removed by CloseScreen
    platform::Object* browserButton = nullptr;  // "Open in Browser"; hidden for in-app-only pages
    // The shipped pages (config/pages beside the program): rules/<keyword>.html and privacy.html.
    std::filesystem::path shippedPages;

    void init(const std::string& titleVal, const std::string& URL) override;
    void closeWebView();
    void openInBrowser();
    void ValueUpdateAlpha(float val) {
        if (webViewRuleUI) webViewRuleUI->alpha = val;
    }
    void CloseScreen();

    // The address given to init and the one loaded (spaces as "%20"), secrets masked: what
    // `state` may show.
    std::string requestedUrl() const;
    std::string loadedUrl() const;
    // The page's address carries a secret, so it is never handed to the system browser.
    bool inAppOnly() const { return inAppOnly_; }
    platform::PageView* pageView() const { return page_; }
    // The shipped copy that stands in for `url` ("" when none): the rules and the privacy page,
    // recognised by their paths whatever the server.
    std::filesystem::path shippedCopyFor(const std::string& url) const;
    // The pop-up's part of the driver's `state` ("webView").
    platform::Json stateJson() const;

    void onEnable() override;
    void update() override;
    // The page scrolls by the keys a browser gives it: Up and Down a line, Page Up and Page
    // Down a screen, Home and End to either end.
    bool onKey(const std::string& key) override;
    std::string_view typeName() const override { return "WebViewUI"; }

private:
    platform::Sequence ShowWeb(std::string webUrl);
    void onPageError(const std::string& error);
    void openLink(const std::string& url);
    std::string requested_, loaded_;
    bool inAppOnly_ = false;
    platform::PageView* page_ = nullptr;
    bool closing_ = false;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<WebViewUI> inst_{this};
};

// The web-page template: the pop-up as the last child of `parent`.
WebViewUI& MakeWebViewUI(platform::Object& parent, const std::filesystem::path& shippedPages);
