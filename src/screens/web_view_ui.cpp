// Interface placeholder: the page view is being written on its own branch.
#include "screens/web_view_ui.h"

#include "platform/log.h"

WebViewUI* WebViewUI::Inst = nullptr;

WebViewUI::WebViewUI() { Inst = this; }
WebViewUI::~WebViewUI() {
    if (Inst == this) Inst = nullptr;
}
void WebViewUI::init(const std::string& titleVal, const std::string&) {
    platform::logInfo("web view: {} (pending)", titleVal);
}
