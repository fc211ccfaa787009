// WebViewUI: the web-page pop-up with its title bar, used for the rules, the privacy page and the
// more-games page.
#pragma once

#include <string>

#include "platform/object.h"

class WebViewUI : public platform::Component {
public:
    static WebViewUI* Inst;
    WebViewUI();
    ~WebViewUI() override;

    void init(const std::string& titleVal, const std::string& URL);

    std::string_view typeName() const override { return "WebViewUI"; }
};
