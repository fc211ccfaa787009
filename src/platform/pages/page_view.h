// The in-app page view: fetches an HTML page with the app's HTTP client and lays its text out —
// headings, paragraphs, lists, preformatted text, rules and inline links — in a vertically
// scrolling, clipped view (wheel and drag). Links open in the system browser (openUrl). It is a
// reader for the simple pages the app ships and serves, not a browser: no scripts, styles or
// pictures. Relies on http_client.h / web_request.h, text.h for measuring, widgets.h for drawing.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/media/text.h"
#include "platform/media/widgets.h"

namespace platform {

// ---- the document: what the parser keeps of a page

struct PageRun {
    std::string text;  // "\n" alone is a forced line break
    std::string href;  // non-empty inside a link (as written in the page)
    bool bold = false;
    bool code = false;
};

enum class PageBlockKind { Heading1, Heading2, Heading3, Paragraph, ListItem, Preformatted, Rule };

struct PageBlock {
    PageBlockKind kind = PageBlockKind::Paragraph;
    int depth = 0;       // list nesting, 1 for a top-level item
    std::string marker;  // "•" or "3." for list items
    std::vector<PageRun> runs;
    std::string plainText() const;  // the runs' text joined
};

struct PageDocument {
    std::string title;
    std::vector<PageBlock> blocks;
};

// Tolerant HTML reading: unknown tags are ignored, entities decoded, white space collapsed
// outside <pre>; <head>, <script> and <style> contribute nothing but the <title>.
PageDocument parseHtml(std::string_view html);
// An address for `href` as found on the page at `base` (absolute, root-relative, relative, or a
// fragment, which gives back `base` without its own fragment).
std::string resolveUrl(const std::string& base, const std::string& href);

// ---- layout: where every piece of text goes, for a given width

struct PageSegment {
    std::string text;
    Rect box;  // x from the left edge, y down from the top of the content, canvas units
    TextStyle style;
    std::string href;  // resolved address of a link, else empty
};

struct PageLayout {
    std::vector<PageSegment> segments;
    std::vector<Rect> rules;       // horizontal rules, same coordinates
    std::vector<Rect> underlines;  // under link segments
    float height = 0;
};

struct PageTheme {
    Color text = Color::rgba8(0x2b, 0x2b, 0x2b);
    Color heading = Color::rgba8(0x14, 0x4d, 0x30);
    Color link = Color::rgba8(0x1a, 0x5f, 0xb4);
    Color rule = Color::rgba8(0xc9, 0xc2, 0xb0);
    int bodySize = 20;
    int h1Size = 32, h2Size = 26, h3Size = 22;
    int codeSize = 18;
    float padding = 28;  // left and right, and above the first block
    float indent = 30;   // per list level
};

PageLayout layoutPage(const PageDocument& doc, float width, const PageTheme& theme = {},
                      const std::string& baseUrl = {});

// ---- the view

class PageView final : public Component {
public:
    enum class Status { Empty, Loading, Loaded, Error };

    // The handlers of the page's life, all called on the main thread.
    std::function<void(const std::string& url)> onStarted;
    std::function<void(const std::string& url)> onLoaded;
    std::function<void(const std::string& error)> onError;
    std::function<void(const std::string& message)> onMessage;  // what the page sends back
    // Opens a link; the default hands it to the system browser (openUrl).
    std::function<void(const std::string& url)> onLink;

    std::string userAgent;  // sent with every request; defaults to "Mirel/<version> (...)"
    PageTheme theme;

    // Fetches `url` (http or https) and shows it; a page that cannot be fetched shows a plain
    // error message and reports onError. A new load replaces the one in progress.
    void loadUrl(const std::string& url);
    // Shows a page's HTML as if it came from `baseUrl`; `notice` (may be empty) is shown in a
    // band above the page (an offline copy says so there).
    void showHtml(std::string_view html, const std::string& baseUrl,
                  const std::string& notice = {});
    // Replaces the contents with one plain message.
    void showMessage(const std::string& heading, const std::string& detail);
    // The page's own background (white until a page says otherwise).
    void setBackground(Color c);
    // A message from the page to the app, delivered through onMessage.
    void postMessage(const std::string& message);

    Status status() const { return status_; }
    const std::string& url() const { return url_; }
    const std::string& error() const { return error_; }
    const std::string& notice() const { return notice_; }
    const PageDocument& document() const { return doc_; }
    const PageLayout& layout() const { return layout_; }
    ScrollView* scroller() const { return scroll_; }
    // Link segments in page order: their text and resolved address.
    std::vector<std::pair<std::string, std::string>> links() const;
    // Every registered secret (log.h) is masked in what the view shows and reports: the page's
    // text, its error and the addresses of stateJson. url() and links() keep the real addresses.
    Json stateJson() const;

    void awake() override;
    void lateUpdate() override;
    std::string_view typeName() const override { return "PageView"; }

private:
    Sequence fetch(std::string url);
    void rebuild();
    void openLink(const std::string& href);
    // Objects exist only for the pieces in or near the viewport: a long page has hundreds of
    // thousands, and making them all (each to be drawn as a text picture) would take seconds and
    // hundreds of megabytes.
    struct Piece {
        Rect box;                    // x from the left, y down from the top of the content
        const PageSegment* segment;  // the text, in layout_ or noticeLayout_; null for a rule
        std::string name;
        Color fill;  // a rule's or underline's colour
    };
    void showVisible();
    Object& makePiece(const Piece& p);
    PageLayout noticeLayout_;
    std::vector<Piece> pieces_;        // sorted by top
    std::map<size_t, Object*> shown_;  // index in pieces_ -> its object
    float tallest_ = 0;
    float shownOffset_ = -1, shownHeight_ = -1;

    Status status_ = Status::Empty;
    std::string url_, error_, notice_;
    PageDocument doc_;
    PageLayout layout_;
    ImageView* background_ = nullptr;
    ScrollView* scroll_ = nullptr;
    Object* content_ = nullptr;
    uint64_t generation_ = 0;  // ignores replies of loads that were replaced
};

// Builds a page view filling `parent`'s rectangle (a clipped viewport, its scroller and
// background) and returns it.
PageView& addPageView(Object& parent, const std::string& name);

}  // namespace platform
