// The page view: what the HTML reader keeps of a page, how links resolve, how the text is laid
// out, and the view itself — a fetched page, a page that fails, scrolling and link clicks.
#include "platform/pages/page_view.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../loopback_server.h"
#include "platform/core/engine.h"
#include "platform/core/http_client.h"
#include "platform/desktop/platform_info.h"

namespace {

using namespace platform;

// Input shared by the reader test and the wrapping test. It mixes doubled spaces, a style, a
// script, a comment, a list inside a list item, preformatted text and character references, so
// changing a word or tag here shifts the counts, run indexes and link words both tests look up.
const char* kFixture = R"(<!DOCTYPE html>
<html><head><title>The  Rules</title><style>h1 { color: red }</style>
<script>document.write("<p>not text</p>")</script></head>
<body>
<h1>How to   play</h1>
<p>The deck has <b>36 cards</b> &amp; one   trump.
   See <a href="/home/privacy">privacy&nbsp;page</a>, or <a href="faq.html#keys">keys</a>.</p>
<!-- a comment <p>hidden</p> -->
<h2>Turns</h2>
<ol><li>Attack</li><li>Defend <ul><li>beat</li></ul></li></ol>
<pre>
  six  seven
eight</pre>
<hr>
<p>&#x2665; &#9824; &bogus; a&lt;b</p>
</body></html>)";

TEST(PageReader, KeepsHeadingsParagraphsListsLinksAndPreformattedText) {
    PageDocument d = parseHtml(kFixture);
    EXPECT_EQ(d.title, "The Rules");
    // Nine blocks: two headings, the first paragraph, two ordered items, the nested item, the
    // preformatted text, the rule and the last paragraph. The size is asserted because the indexes
    // below rely on it.
    ASSERT_EQ(d.blocks.size(), 9u);
    EXPECT_EQ(d.blocks[0].kind, PageBlockKind::Heading1);
    EXPECT_EQ(d.blocks[0].plainText(), "How to play");

    const PageBlock& p = d.blocks[1];
    // The line break and indent before "See" collapse to one space, while the no-break space from
    // &nbsp; survives as a character of its own.
    EXPECT_EQ(p.plainText(), "The deck has 36 cards & one trump. See privacy\u00a0page, or keys.");
    ASSERT_GE(p.runs.size(), 5u);
    // Runs split where the style or link changes: 0 "The deck has ", 1 the bold words, 2 the text
    // up to "See ", 3 the first link, 4 ", or ", 5 the second link.
    EXPECT_TRUE(p.runs[1].bold);
    EXPECT_EQ(p.runs[1].text, "36 cards");
    // The reader keeps an href as written. Making it absolute is left to the layout, which is
    // given the page address.
    EXPECT_EQ(p.runs[3].href, "/home/privacy");
    EXPECT_EQ(p.runs[5].href, "faq.html#keys");

    EXPECT_EQ(d.blocks[2].kind, PageBlockKind::Heading2);
    // Ordered items are numbered; the nested list is one level deeper with a bullet.
    EXPECT_EQ(d.blocks[3].kind, PageBlockKind::ListItem);
    EXPECT_EQ(d.blocks[3].marker, "1.");
    EXPECT_EQ(d.blocks[4].marker, "2.");
    // The nested list starts a block of its own, so its text is not part of this item, and the
    // space before it is trimmed.
    EXPECT_EQ(d.blocks[4].plainText(), "Defend");
    EXPECT_EQ(d.blocks[5].marker, "\u2022");
    // Depth counts the open lists: the ordered one is 1, the bulleted one inside it 2.
    EXPECT_EQ(d.blocks[5].depth, 2);

    EXPECT_EQ(d.blocks[6].kind, PageBlockKind::Preformatted);
    // The newline right after the opening tag is dropped. The leading spaces, the double space and
    // the inner newline are kept.
    EXPECT_EQ(d.blocks[6].plainText(), "  six  seven\neight");
    EXPECT_EQ(d.blocks[7].kind, PageBlockKind::Rule);
    // Hexadecimal and decimal references both decode (9824 is U+2660), an unknown name stays as
    // typed, and a decoded '<' is plain text that opens no tag.
    EXPECT_EQ(d.blocks[8].plainText(), "\u2665 \u2660 &bogus; a<b");
}

TEST(PageReader, ToleratesBrokenMarkup) {
    // Unclosed tags, a stray '<', a tag cut off at the end: text survives, nothing hangs.
    PageDocument d = parseHtml("<p>one < two <b>bold <i>both</p><p>next<a href='x");
    ASSERT_GE(d.blocks.size(), 2u);
    // A '<' followed by a space opens no tag, so it remains in the text.
    EXPECT_EQ(d.blocks[0].plainText(), "one < two bold both");
    // The link tag has neither closing quote nor '>', so it is dropped to the end of the input and
    // leaves no text behind.
    EXPECT_EQ(d.blocks[1].plainText(), "next");
    EXPECT_TRUE(parseHtml("").blocks.empty());
    // Text outside any element still gets a block. at(0) throws if there is none, which fails the
    // test instead of reading past the end.
    EXPECT_EQ(parseHtml("plain text, no tags").blocks.at(0).plainText(), "plain text, no tags");
}

// Builds the long inputs below in a single allocation. The count must not be negative: the cast to
// size_t would turn it into a huge reservation.
std::string repeat(const std::string& piece, int times) {
    std::string s;
    s.reserve(piece.size() * size_t(times));
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// No clock is checked here: the assertions cover the results, and a cost that grows with the
// square of the input would show up as a very slow test.
TEST(PageReader, HostileMarkupIsReadInOnePassWithSaneResults) {
    // Each of these once cost time growing with the square of the page, or overflowed a counter.
    struct Case {
        const char* name;
        std::string html;
        std::vector<std::string> blocks;  // plain text of each block
        std::vector<std::string> markers;
    };
    // How some expectations come about: of 3000 "w " pieces the last loses its space at the
    // paragraph's end, leaving 2999 and a bare "w"; 100000 loose ampersands plus one decoded
    // reference make 100001; a start too big for 32 bits is held at 2147483647, yet counting on
    // from that value reaches 2147483648.
    const Case cases[] = {
        {"a style element per word",
         repeat("<style>p{}</STYLE >w ", 3000) + "<p>end",
         {repeat("w ", 2999) + "w", "end"},
         {}},
        {"an unclosed textarea takes the rest",
         "<p>a<textarea>b<p>c</p>" + repeat("<script>", 2000),
         {"ab<p>c</p>" + repeat("<script>", 2000)},
         {}},
        {"an unclosed script hides the rest",
         "<p>a</p><script>" + repeat("<p>x</p>", 2000),
         {"a"},
         {}},
        {"ampersands without a semicolon",
         "<p>" + repeat("&", 100000) + "&amp;",
         {repeat("&", 100001)},
         {}},
        {"blank bold runs", repeat("<b> </b> ", 20000) + "<p>x", {"x"}, {}},
        {"the last 32-bit start counts on",
         "<ol start=\"2147483647\"><li>a<li>b</ol>",
         {"a", "b"},
         {"2147483647.", "2147483648."}},
        {"a start beyond 32 bits",
         "<ol start=\"99999999999999999999\"><li>a</ol>",
         {"a"},
         {"2147483647."}},
        {"a negative start", "<ol start=\" -2\"><li>a<li>b</ol>", {"a", "b"}, {"-2.", "-1."}},
        {"a start that is no number", "<ol start=\"x7\"><li>a</ol>", {"a"}, {"1."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageDocument d = parseHtml(c.html);
        std::vector<std::string> texts, markers;
        // Blocks without a marker are left out of the second list, so a case with plain paragraphs
        // expects an empty one.
        for (const PageBlock& b : d.blocks) {
            texts.push_back(b.plainText());
            if (!b.marker.empty()) markers.push_back(b.marker);
        }
        // Comparing whole vectors also catches a missing or an extra block.
        EXPECT_EQ(texts, c.blocks);
        EXPECT_EQ(markers, c.markers);
    }
}

TEST(PageLayout, TextWiderThanALineIsCutAndDeepListsStayInView) {
    const float width = 360;
    PageTheme theme;
    const std::string word(5000, 'w');
    // A list number wider than the margin once went left of the page (a fuzzing finding).
    PageDocument d =
        parseHtml("<ol start=\"-2147483648\"><li>x</ol><p>" + word + "</p><pre>" +
                  std::string(5000, 'p') + "</pre>" + repeat("<ul>", 500) + "<li>deep item</li>");
    // No page address is passed, as no link is checked here.
    PageLayout l = layoutPage(d, width, theme);
    std::string words, pre;
    float itemX = -1;
    for (const PageSegment& s : l.segments) {
        // The limits hold for the item number, the cut word and the deep item alike; one unit of
        // slack is allowed on the right.
        EXPECT_GE(s.box.x, 0) << s.text;
        EXPECT_LE(s.box.x + s.box.w, width - theme.padding + 1) << s.text.size();
        // The first letter tells the sources apart: 'w' starts just the long word's pieces and 'p'
        // those of the preformatted text. Joining the pieces in segment order must give back the
        // originals.
        if (s.text[0] == 'w') words += s.text;
        if (s.text[0] == 'p') pre += s.text;
        // rfind with position 0 is a prefix test. If the item is missing, itemX stays -1 and the
        // last check fails.
        if (s.text.rfind("deep", 0) == 0) itemX = s.box.x;
    }
    ASSERT_GE(l.segments.size(), 2u);
    // An item's number is a segment of its own and comes before the item's text.
    EXPECT_EQ(l.segments[0].text, "-2147483648.");
    EXPECT_EQ(l.segments[1].text, "x");  // pushed right of its number
    EXPECT_GE(l.segments[1].box.x, l.segments[0].box.x + l.segments[0].box.w);
    EXPECT_EQ(words, word);  // every character kept, on as many lines as it takes
    EXPECT_EQ(pre, std::string(5000, 'p'));
    EXPECT_FLOAT_EQ(itemX, theme.padding + 8 * theme.indent);  // 500 levels deep, indented as eight
}

TEST(PageLinks, ResolveAgainstThePageAddress) {
    // The base has a port, a two-part path, a query and a fragment, so the cases show which parts
    // survive. "faq.html" replaces the last path part, "?det=1" keeps the path but drops the old
    // query and fragment, "#keys" keeps the query as well, and "//cdn.example/x" takes over just
    // the scheme.
    const std::string base = "http://h:8420/rules/mirel?det=13#top";
    struct Case {
        const char* href;
        const char* want;
    } cases[] = {
        {"https://x.example/a", "https://x.example/a"},
        {"mailto:me@x.example", "mailto:me@x.example"},
        {"/home/privacy", "http://h:8420/home/privacy"},
        {"faq.html", "http://h:8420/rules/faq.html"},
        {"../icons/a.png", "http://h:8420/icons/a.png"},
        {"./a/../b", "http://h:8420/rules/b"},
        {"?det=1", "http://h:8420/rules/mirel?det=1"},
        {"#keys", "http://h:8420/rules/mirel?det=13#keys"},
        {"//cdn.example/x", "http://cdn.example/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolveUrl(base, c.href), c.want) << c.href;
}

TEST(PageLayout, WrapsWithinTheWidthAndMarksLinksHeadingsAndItems) {
    PageDocument d = parseHtml(kFixture);
    const float width = 360;
    PageTheme theme;
    // With the page address given, the segments carry absolute links, which linkOf checks below.
    PageLayout l = layoutPage(d, width, theme, "http://h:8420/rules/mirel");
    ASSERT_FALSE(l.segments.empty());
    // Every line fits the width (a single word is never split); lines go down the page.
    float lastY = -1;
    std::set<float> paragraphLines;
    for (const PageSegment& s : l.segments) {
        EXPECT_GE(s.box.x, 0);
        EXPECT_LE(s.box.x + s.box.w, width - theme.padding + 1) << s.text;
        // lastY is the lowest position reached so far. A segment may sit up to 30 above it, so
        // pieces of one line need not share the same top.
        EXPECT_GE(s.box.y, lastY - 30) << s.text;
        lastY = std::max(lastY, s.box.y);
        // Collects the distinct line positions of regular body text near the top. Several segments
        // on one line share a position and count once, so the set's size is a number of lines.
        if (s.style.size == theme.bodySize && !s.style.bold && s.box.y < 200)
            paragraphLines.insert(s.box.y);
    }
    EXPECT_GE(l.height, lastY);
    EXPECT_GE(paragraphLines.size(), 3u);  // the first paragraph wraps at this width
    // Gives the link of the first segment containing the word. "none" means the word was not
    // found, which keeps it apart from the empty string of a word that is no link.
    auto linkOf = [&](const std::string& word) {
        for (const PageSegment& s : l.segments)
            if (s.text.find(word) != std::string::npos) return s.href;
        return std::string("none");
    };
    EXPECT_EQ(linkOf("privacy"), "http://h:8420/home/privacy");
    EXPECT_EQ(linkOf("keys"), "http://h:8420/rules/faq.html#keys");
    EXPECT_EQ(linkOf("deck"), "");
    // Underlines go by segment, not by link: a link broken over two lines has two segments and
    // needs two underlines.
    EXPECT_EQ(l.underlines.size(),
              size_t(std::count_if(l.segments.begin(), l.segments.end(),
                                   [](const PageSegment& s) { return !s.href.empty(); })));
    ASSERT_EQ(l.rules.size(), 1u);
    // The heading is larger and bold; the nested bullet sits further right than the numbers.
    const PageSegment& h1 = l.segments.front();
    EXPECT_EQ(h1.style.size, theme.h1Size);
    EXPECT_TRUE(h1.style.bold);
    // -1 stands for "not found". A missing number stops at the assertion, and a missing bullet
    // fails the comparison after it.
    float one = -1, bullet = -1;
    for (const PageSegment& s : l.segments) {
        if (s.text == "1.") one = s.box.x;
        if (s.text == "\u2022") bullet = s.box.x;
    }
    ASSERT_GE(one, 0);
    EXPECT_GT(bullet, one + theme.indent / 2);
    // Words on one line of one style are one segment, with their spaces.
    EXPECT_EQ(linkOf("How"), "");
    bool joined = false;
    // Exact equality is the point: had the heading been split by word, no segment would hold the
    // full text.
    for (const PageSegment& s : l.segments) joined |= s.text == "How to play";
    EXPECT_TRUE(joined);
}

// ---------------- the view ----------------

class PageServer {
public:
    // The routes are set before the thread starts, so the server is not changed while it is
    // serving. One request per connection keeps idle connections from lingering when it stops.
    PageServer() {
        server_.set_keep_alive_max_count(1);
        server_.Get("/page", [](const httplib::Request& req, httplib::Response& res) {
            // The page echoes the request's User-Agent, which lets a test see what the client
            // sent.
            std::string body =
                "<h1>Served</h1><p>agent " + req.get_header_value("User-Agent") + "</p>";
            // Forty paragraphs make the page taller than the 400-high holder, so there is
            // something to scroll, and give a known number of links.
            for (int i = 0; i < 40; ++i)
                body += "<p>Line " + std::to_string(i) + " <a href='/next'>next</a></p>";
            res.set_content(body, "text/html");
        });
        run_.emplace(server_);
    }
    std::string url(const std::string& path) const { return run_->url(path); }

private:
    httplib::Server server_;
    std::optional<mirel::testing::ServerThread> run_;  // after the server: stops it first
};

// Runs a real client and engine without a window loop: the tests advance both by hand and read the
// callbacks from events_ in the order they came. The client is declared before the engine and so
// outlives it when the members are destroyed.
class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The client is reached through this global pointer, so it is set before the view is
        // created.
        HttpClient::Inst = &client_;
        Object& holder = e_.screenRoot().createChild("Holder");
        holder.setSize(800, 400);
        view_ = &addPageView(holder, "View");
        view_->onStarted = [this](const std::string& u) { events_.push_back("started " + u); };
        view_->onLoaded = [this](const std::string& u) { events_.push_back("loaded " + u); };
        view_->onError = [this](const std::string& m) { events_.push_back("error " + m); };
        view_->onLink = [this](const std::string& u) { events_.push_back("link " + u); };
    }
    // Runs before the members are destroyed, so the pointer is cleared while the client still
    // exists.
    void TearDown() override { HttpClient::Inst = nullptr; }
    // Polling moves the request on and stepping runs the view's frames. After five seconds it
    // gives up without failing, so callers check the status themselves.
    void pumpUntilSettled() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (view_->status() == PageView::Status::Loading &&
               std::chrono::steady_clock::now() < until) {
            client_.poll();
            e_.step(kFrameSeconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One more frame lets the contents put up by the last poll take their places before a test
        // looks at them.
        e_.step(kFrameSeconds);
    }
    // Finds a link by the start of its object's name. The pointer is borrowed from the content, so
    // it should not be kept across another page load.
    Object* firstLink() {
        Object* content = view_->object().findChild("Content");
        for (auto& c : content->children())
            if (c->name().rfind("Link", 0) == 0) return c.get();
        return nullptr;
    }

    HttpClient client_;
    Engine e_;
    PageView* view_ = nullptr;
    std::vector<std::string> events_;
};

TEST_F(PageViewTest, AFetchedPageIsLaidOutScrollsAndOpensLinks) {
    PageServer server;
    view_->loadUrl(server.url("/page"));
    // loadUrl returns before the response is handled; the page arrives through the polling below.
    EXPECT_EQ(view_->status(), PageView::Status::Loading);
    pumpUntilSettled();
    ASSERT_EQ(view_->status(), PageView::Status::Loaded);
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0], "started " + server.url("/page"));
    EXPECT_EQ(events_[1], "loaded " + server.url("/page"));
    // Block 0 is the heading, block 1 the paragraph with the echoed agent.
    EXPECT_NE(view_->document().blocks.at(1).plainText().find("Mirel/"), std::string::npos);
    EXPECT_EQ(view_->links().size(), 40u);
    // The served href is "/next"; the view reports it joined to the page's address.
    EXPECT_EQ(view_->links()[0].second, server.url("/next"));

    ScrollView* sv = view_->scroller();
    ASSERT_GT(sv->scrollRange(), 100);
    // Wheel down (towards the user) shows what lies below; dragging up does the same.
    Vec2 centre = view_->object().screenRect().centre();
    // A negative wheel amount raises the offset: -2 gives two wheel steps.
    e_.input().scroll(centre, -2);
    e_.step(kFrameSeconds);
    EXPECT_FLOAT_EQ(sv->offset(), 2 * sv->wheelStep);
    e_.input().pointerDown(centre);
    e_.step(kFrameSeconds);
    // Five moves of 20 with a frame after each make a drag of 100, added to the two wheel steps
    // already scrolled.
    for (int i = 1; i <= 5; ++i) {
        e_.input().pointerMove({centre.x, centre.y - 20.f * float(i)});
        e_.step(kFrameSeconds);
    }
    e_.input().pointerUp({centre.x, centre.y - 100});
    e_.step(kFrameSeconds);
    EXPECT_NEAR(sv->offset(), 2 * sv->wheelStep + 100, 1.0);
    e_.input().scroll(centre, 1000);
    e_.step(kFrameSeconds);
    EXPECT_FLOAT_EQ(sv->offset(), 0);  // clamped at the top

    // A click on a link's text opens it; a drag that starts on it only scrolls.
    Object* link = firstLink();
    // Being back at the top matters here: the first link must lie inside the view for the click to
    // reach it.
    ASSERT_TRUE(link);
    Vec2 at = link->screenRect().centre();
    // Press and release at one point with no move between them count as a click.
    e_.input().pointerDown(at);
    e_.input().pointerUp(at);
    e_.step(kFrameSeconds);
    // Exactly three events also proves that the earlier drag opened nothing.
    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[2], "link " + server.url("/next"));
}

TEST_F(PageViewTest, APageThatFailsShowsAPlainMessageAndReportsTheError) {
    int closedPort = 0;
    {
        PageServer gone;  // a port that was just free again
        // With an empty path the address ends in the port, so cutting off the prefix leaves its
        // digits. The server stops at the end of this block, and the port then refuses
        // connections.
        closedPort = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
    }
    std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/page";
    view_->loadUrl(url);
    pumpUntilSettled();
    EXPECT_EQ(view_->status(), PageView::Status::Error);
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1].rfind("error ", 0), 0u);
    // The reported error names the address, while the page itself shows the plain sentence checked
    // below.
    EXPECT_NE(events_[1].find(url), std::string::npos);
    EXPECT_EQ(view_->document().blocks.at(0).plainText(), "This page could not be loaded.");

    // Other schemes are never fetched.
    events_.clear();
    // There is no pumping after this call: the refusal happens inside loadUrl, and no request is
    // left in flight.
    view_->loadUrl("file:///etc/passwd");
    EXPECT_EQ(view_->status(), PageView::Status::Error);
    EXPECT_EQ(client_.inFlight(), 0u);
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_NE(events_[1].find("unsupported address"), std::string::npos);
}

TEST_F(PageViewTest, OnlyThePiecesNearTheViewportAreShownAndScrollingShowsTheRest) {
    std::string html;
    for (int i = 0; i < 1500; ++i)
        html +=
            "<p>Line " + std::to_string(i) + " <a href='/l" + std::to_string(i) + "'>go</a></p>";
    view_->showHtml(html, "http://h/long");
    e_.step(kFrameSeconds);
    Object* content = view_->object().findChild("Content");
    ASSERT_TRUE(content);
    // Lists the visible texts in child order. Hidden pieces are skipped, and so are destroyed ones
    // that still wait for the end of the frame.
    auto shown = [&] {
        std::vector<std::string> texts;
        for (auto& c : content->children())
            if (c->activeSelf() && !c->destroyed())
                if (auto* t = c->getComponent<TextView>()) texts.push_back(t->text);
        return texts;
    };
    // Each of the 1500 paragraphs lays out as two texts and an underline, which makes the 4,500.
    // The bound covers hidden children too, so hiding the far pieces instead of not creating them
    // would fail.
    EXPECT_LT(content->childCount(), 400u);  // of some 4,500 pieces
    auto first = shown();
    EXPECT_LT(first.size(), 200u);
    EXPECT_EQ(first.front(), "Line 0");
    EXPECT_EQ(view_->links().size(), 1500u);  // the page is whole; only the drawing is limited
    // The largest offset is the bottom of the page. The pieces shown follow at the next step.
    view_->scroller()->setOffset(view_->scroller()->scrollRange());
    e_.step(kFrameSeconds);
    auto last = shown();
    EXPECT_LT(last.size(), 200u);
    EXPECT_EQ(last.back(), "go");
    EXPECT_NE(std::find(last.begin(), last.end(), "Line 1499"), last.end());
    EXPECT_EQ(std::find(last.begin(), last.end(), "Line 0"), last.end());
}

TEST_F(PageViewTest, ShowingHtmlReplacesTheContentsAndShowsTheNotice) {
    view_->showHtml("<h1>One</h1><p>first</p>", "http://h/one");
    view_->showHtml("<h1>Two</h1>", "http://h/two", "Offline copy");
    e_.step(kFrameSeconds);  // the replaced contents go at the end of the frame
    Object* content = view_->object().findChild("Content");
    ASSERT_TRUE(content);
    // This loop does not skip destroyed children, so without the step above the first page's texts
    // could still be counted.
    std::vector<std::string> texts;
    for (auto& c : content->children())
        if (auto* t = c->getComponent<TextView>()) texts.push_back(t->text);
    // The notice stands above the page's own text, and nothing of the first page remains.
    EXPECT_EQ(texts, (std::vector<std::string>{"Offline copy", "Two"}));
    EXPECT_TRUE(content->findChild("Notice"));
    EXPECT_EQ(view_->stateJson()["notice"], "Offline copy");
    // The notice is reported under its own key and does not count as a heading.
    EXPECT_EQ(view_->stateJson()["headings"], Json::array({"Two"}));
}

}  // namespace

// A style change inside a line keeps the space before it: "is <b>trump</b>" once drew "istrump".
TEST(PageLayout, ASpaceBeforeABoldOrLinkRunIsKept) {
    PageTheme theme;
    // The space stands before the tag, inside it, and before a link; each must leave the same gap.
    for (const char* html : {"<p>One suit is <b>trump</b> for all.</p>", "<p>One suit is<b> trump</b> for all.</p>",
                             "<p>See the <a href=\"x\">talon</a> here.</p>"}) {
        // The width is generous so that each sentence stays on one line; a pair split over two
        // lines is skipped below and would check nothing.
        PageLayout l = layoutPage(parseHtml(html), 900, theme);
        ASSERT_GE(l.segments.size(), 3u) << html;
        for (size_t i = 1; i < l.segments.size(); ++i) {
            const PageSegment& a = l.segments[i - 1];
            const PageSegment& b = l.segments[i];
            if (a.box.y != b.box.y) continue;
            // The space between the runs as drawn (the first run's own text, measured whole) is
            // the blank drawn between two words of the text.
            const float drawnEnd = a.box.x + measureText(a.style, a.text).x;
            // A blank is measured between two letters, as the difference between "x x" and "xx",
            // so it does not depend on how a space at the end of a text is measured.
            const float blank = measureText(a.style, "x x").x - measureText(a.style, "xx").x;
            // A lost space would make the gap about zero, well under a blank less the half unit
            // allowed.
            EXPECT_GE(b.box.x - drawnEnd, blank - 0.5f) << html << ": '" << a.text << "' then '" << b.text << "'";
        }
    }
}
