// The page view: HTML reading, text layout and the scrolling view that shows the result.
#include "platform/pages/page_view.h"
#include "platform/core/i18n.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <unordered_map>

#include "platform/core/http_client.h"
#include "platform/core/log.h"
#include "platform/core/web_request.h"
#include "platform/desktop/platform_info.h"

namespace platform {

// ================= reading HTML =================

namespace {

// Reads HTML into blocks of styled runs, lays them out as positioned text pieces for a given
// width, and shows them in a scrolling view. Loading, direct HTML and error messages all end in
// rebuild, which makes the layout and the sorted list of pieces; showVisible then creates objects
// just for the pieces near the visible part, and checks again each frame. The pieces point into
// the stored layouts, so a layout must not change without the pieces being made anew. A generation
// counter makes a fetch overtaken by a newer load end without touching the page.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Writes one code point in one to four bytes; U+20AC, for example, becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    // Zero, surrogates and values past the Unicode range become the replacement character, so a
    // numeric reference cannot put a NUL byte or invalid UTF-8 into the text.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes character references; an unknown or malformed one stays as written.
std::string decodeEntities(std::string_view s) {
    // Names are matched as written, so case counts here, unlike in tag names.
    static const std::unordered_map<std::string, uint32_t> kNamed = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},        {"quot", '"'},
        {"apos", '\''},    {"nbsp", 0xA0},    {"copy", 0xA9},     {"reg", 0xAE},
        {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026}, {"laquo", 0xAB},
        {"raquo", 0xBB},   {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"ldquo", 0x201C},
        {"rdquo", 0x201D}, {"bull", 0x2022},  {"middot", 0xB7},   {"times", 0xD7},
        {"rarr", 0x2192},  {"larr", 0x2190},  {"hearts", 0x2665}, {"spades", 0x2660},
        {"diams", 0x2666}, {"clubs", 0x2663}, {"eacute", 0xE9},   {"deg", 0xB0},
        {"trade", 0x2122}};
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        // A reference is short: look for its ';' nearby only, or a page of '&' reads in
        // quadratic time.
        size_t semi = s.substr(0, std::min(s.size(), i + 13)).find(';', i + 1);
        // The ';' may stand at most 12 bytes after the '&', which leaves up to 11 for the name.
        // Without one the '&' is plain text.
        if (semi == std::string_view::npos) {
            out += '&';
            continue;
        }
        std::string_view name = s.substr(i + 1, semi - i - 1);
        bool done = false;
        if (name.size() >= 2 && name[0] == '#') {
            uint32_t cp = 0;
            bool hexa = name[1] == 'x' || name[1] == 'X';
            std::string_view digits = name.substr(hexa ? 2 : 1);
            bool ok = !digits.empty();
            for (char c : digits) {
                int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : hexa && std::isxdigit(static_cast<unsigned char>(c))
                            ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                            : -1;
                // The range is tested before the multiplication: at most 0x10FFFF * 16 + 15 is
                // ever formed, which fits 32 bits. A value that passes the limit on its last digit
                // goes on to appendUtf8 and becomes the replacement character there.
                if (v < 0 || cp > 0x10FFFF) {
                    ok = false;
                    break;
                }
                // For "&#x41;" the digits give 4, then 4 * 16 + 1 = 65, the letter A.
                cp = cp * (hexa ? 16 : 10) + uint32_t(v);
            }
            if (ok) {
                appendUtf8(out, cp);
                done = true;
            }
        } else if (auto it = kNamed.find(std::string(name)); it != kNamed.end()) {
            appendUtf8(out, it->second);
            done = true;
        }
        // Reading goes on after the ';', so the result is not decoded again and "&amp;lt;" comes
        // out as "&lt;". For an unknown reference just the '&' is written, and the following
        // characters are copied by the next passes.
        if (done)
            i = semi;
        else
            out += '&';
    }
    return out;
}

// The no-break space is not in this set: it is two bytes in UTF-8, so collapsing leaves it alone
// and the layout does not break a line at it.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

struct Tag {
    std::string name;  // lower case, without '/'
    bool closing = false;
    bool selfClosing = false;
    std::unordered_map<std::string, std::string> attrs;
};

// Reads the tag starting at html[i] == '<'; returns the index after it.
size_t readTag(std::string_view html, size_t i, Tag& tag) {
    size_t j = i + 1;
    if (j < html.size() && html[j] == '/') {
        tag.closing = true;
        ++j;
    }
    size_t nameStart = j;
    while (j < html.size() && (std::isalnum(static_cast<unsigned char>(html[j])) || html[j] == '-'))
        ++j;
    tag.name = lower(html.substr(nameStart, j - nameStart));
    // Runs up to the closing '>' or the end of the page. Every pass must move j forward, or a
    // damaged tag would hang the reader.
    while (j < html.size() && html[j] != '>') {
        if (isSpace(html[j])) {
            ++j;
            continue;
        }
        if (html[j] == '/') {
            tag.selfClosing = true;
            ++j;
            continue;
        }
        size_t an = j;
        while (j < html.size() && !isSpace(html[j]) && html[j] != '=' && html[j] != '>' &&
               html[j] != '/')
            ++j;
        std::string attr = lower(html.substr(an, j - an));
        std::string value;
        while (j < html.size() && isSpace(html[j])) ++j;
        if (j < html.size() && html[j] == '=') {
            ++j;
            while (j < html.size() && isSpace(html[j])) ++j;
            if (j < html.size() && (html[j] == '"' || html[j] == '\'')) {
                // Inside quotes a '>' or a space belongs to the value. A quote that is not closed
                // takes in the rest of the page.
                char q = html[j++];
                size_t vs = j;
                while (j < html.size() && html[j] != q) ++j;
                value = decodeEntities(html.substr(vs, j - vs));
                if (j < html.size()) ++j;
            } else {
                // Without quotes a '/' is part of the value, so an unquoted path is read whole.
                size_t vs = j;
                while (j < html.size() && !isSpace(html[j]) && html[j] != '>') ++j;
                value = decodeEntities(html.substr(vs, j - vs));
            }
        }
        // emplace keeps the first of several attributes with the same name. One without '=' is
        // stored with an empty value.
        if (!attr.empty()) tag.attrs.emplace(std::move(attr), std::move(value));
        if (an == j) ++j;  // a stray character; never stall
    }
    return j < html.size() ? j + 1 : j;
}

// Where `closer` ("</script", lower case) next starts at or after `from`, in any case; npos when
// it never does. Linear: the page is never copied or lowered.
size_t findCloser(std::string_view html, size_t from, std::string_view closer) {
    for (size_t at = html.find("</", from); at != std::string_view::npos;
         at = html.find("</", at + 2)) {
        // Too few bytes are left for the closer, so no later "</" can match either.
        if (html.size() - at < closer.size()) return std::string_view::npos;
        bool same = true;
        // Starts at 2 because the search has already matched "</". The page's characters are
        // lowered one by one; the closer must come in lower case.
        for (size_t k = 2; k < closer.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(html[at + k])) == closer[k];
        if (same) return at;
    }
    return std::string_view::npos;
}

// The start number of an ordered list, as a browser reads it: leading digits with a sign,
// brought within the 32-bit range; 1 when there are none.
int64_t listStart(const std::string& v) {
    size_t i = v.find_first_not_of(" \t\n\r\f");
    if (i == std::string::npos) return 1;
    bool negative = v[i] == '-';
    if (v[i] == '-' || v[i] == '+') ++i;
    if (i >= v.size() || !std::isdigit(static_cast<unsigned char>(v[i]))) return 1;
    // Held at one past INT32_MAX while reading, so a long row of digits cannot overflow and
    // -2147483648 can still be reached after the sign. For example, "-5x" gives -5 and 99999999999
    // gives 2147483647.
    int64_t n = 0;
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i)
        n = std::min<int64_t>(n * 10 + (v[i] - '0'), int64_t(INT32_MAX) + 1);
    return std::clamp<int64_t>(negative ? -n : n, INT32_MIN, INT32_MAX);
}

bool isOneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// Reads the page in one pass without building a tree. Counters and stacks stand for the open
// elements, cur_ gathers the runs of the current block, and flush moves that block into doc_. A
// reader serves for one page, since run moves the document out.
class HtmlReader {
public:
    PageDocument run(std::string_view html) {
        size_t i = 0;
        while (i < html.size()) {
            if (html[i] == '<') {
                if (html.compare(i, 4, "<!--") == 0) {
                    // A comment that is not closed swallows the rest of the page.
                    size_t end = html.find("-->", i + 4);
                    i = end == std::string_view::npos ? html.size() : end + 3;
                    continue;
                }
                if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?')) {
                    size_t end = html.find('>', i);
                    i = end == std::string_view::npos ? html.size() : end + 1;
                    continue;
                }
                // A '<' counts as a tag just before a letter or '/'. Otherwise it is text, so "a <
                // b" survives.
                if (i + 1 < html.size() &&
                    (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/')) {
                    Tag tag;
                    i = readTag(html, i, tag);
                    // The content of these elements is not markup, and a '<' in a script must not
                    // open a tag, so the reader jumps to the closing tag. Scripts and styles are
                    // dropped, and a textarea shows its text. The title is taken here because
                    // handle ignores what stands in the head.
                    if (!tag.closing &&
                        isOneOf(tag.name, {"script", "style", "title", "textarea"})) {
                        size_t end = findCloser(html, i, "</" + tag.name);
                        size_t stop = end == std::string_view::npos ? html.size() : end;
                        if (tag.name == "title")
                            doc_.title = collapse(decodeEntities(html.substr(i, stop - i)), true);
                        if (tag.name == "textarea") text(html.substr(i, stop - i));
                        size_t gt = html.find('>', stop);
                        i = gt == std::string_view::npos ? html.size() : gt + 1;
                        continue;
                    }
                    handle(tag);
                    continue;
                }
            }
            // The search starts one past i because html[i] may itself be a '<' that is plain text.
            // Starting at i would find it again and never advance.
            size_t next = html.find('<', i + 1);
            if (next == std::string_view::npos) next = html.size();
            text(html.substr(i, next - i));
            i = next;
        }
        // The last block may have no closing tag after it.
        flush();
        return std::move(doc_);
    }

private:
    // Makes each stretch of white space one space. Trimming drops it at both ends; without
    // trimming one stays, so words in neighbouring runs keep their distance: "  a \n b " gives " a
    // b ", or "a b" when trimmed.
    static std::string collapse(std::string_view s, bool trim) {
        std::string out;
        bool space = false;
        for (char c : s) {
            if (isSpace(c)) {
                space = true;
                continue;
            }
            if (space && (!out.empty() || !trim)) out += ' ';
            space = false;
            out += c;
        }
        if (space && !trim) out += ' ';
        return out;
    }

    void text(std::string_view raw) {
        if (inHead_) return;
        std::string t = decodeEntities(raw);
        if (pre_ > 0) {
            // A newline right after <pre> is not content.
            if (cur_.runs.empty() && !t.empty() && t[0] == '\n') t.erase(0, 1);
            size_t start = 0;
            // Each line break becomes a run of its own: "a\nb" gives "a", "\n", "b". The layout
            // looks for exactly that text to end a line.
            while (start <= t.size()) {
                size_t nl = t.find('\n', start);
                std::string part =
                    t.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
                if (!part.empty()) addRun(part);
                if (nl == std::string::npos) break;
                addRun("\n");
                start = nl + 1;
            }
            return;
        }
        // Text of nothing but white space still yields one space, which keeps two words apart when
        // it stands between two inline elements.
        std::string c = collapse(t, false);
        if (c.empty()) return;
        addRun(c);
    }

    void addRun(std::string t) {
        PageRun r;
        r.text = std::move(t);
        // The innermost open link counts. An anchor without href has an empty entry, so its text
        // is not a link.
        r.href = links_.empty() ? std::string() : links_.back();
        r.bold = bold_ > 0 || heading_;
        r.code = code_ > 0 || pre_ > 0;
        if (!cur_.runs.empty()) {
            PageRun& last = cur_.runs.back();
            // Joins text of the same look to the run before, so unknown inline tags do not split
            // it. Line breaks stay apart because flush and the layout compare the whole run with
            // "\n".
            if (last.href == r.href && last.bold == r.bold && last.code == r.code &&
                last.text != "\n" && r.text != "\n") {
                last.text += r.text;
                return;
            }
        }
        cur_.runs.push_back(std::move(r));
    }

    // Ends the block being collected; an empty one is dropped.
    void flush() {
        auto& runs = cur_.runs;
        if (cur_.kind != PageBlockKind::Preformatted) {
            // Collapse the spaces where runs meet, then trim the block's ends.
            for (size_t k = 1; k < runs.size(); ++k)
                if (!runs[k - 1].text.empty() && runs[k - 1].text.back() == ' ' &&
                    !runs[k].text.empty() && runs[k].text.front() == ' ')
                    runs[k].text.erase(0, 1);
            // Blank runs at the front go in one erase: one at a time is quadratic.
            size_t first = 0;
            // Clears line breaks and spaces until a run with text is left, counting the runs to
            // drop. For a run of spaces alone find_first_not_of gives npos, and the min turns that
            // into its full length.
            for (; first < runs.size(); ++first) {
                std::string& f = runs[first].text;
                if (f == "\n") f.clear();
                f.erase(0, std::min(f.size(), f.find_first_not_of(' ')));
                if (!f.empty()) break;
            }
            runs.erase(runs.begin(), runs.begin() + std::ptrdiff_t(first));
            // The same from the back, where removing one run at a time is cheap.
            while (!runs.empty()) {
                std::string& b = runs.back().text;
                if (b == "\n") b.clear();
                while (!b.empty() && b.back() == ' ') b.pop_back();
                if (!b.empty()) break;
                runs.pop_back();
            }
        } else {
            while (!runs.empty() && runs.back().text == "\n") runs.pop_back();
        }
        // A list item with a marker but no text has no runs worth showing and is dropped too. A
        // no-break space counts as text.
        bool hasText = false;
        for (auto& r : runs)
            if (r.text.find_first_not_of(" \n") != std::string::npos) hasText = true;
        if (hasText) doc_.blocks.push_back(cur_);
        // Inside <pre> the next block stays preformatted, so a block tag in there does not switch
        // the rest to wrapped text.
        PageBlockKind keep = pre_ > 0 ? PageBlockKind::Preformatted : PageBlockKind::Paragraph;
        cur_ = PageBlock{};
        cur_.kind = keep;
        heading_ = false;
    }

    void startBlock(PageBlockKind kind) {
        flush();
        cur_.kind = kind;
    }

    void handle(const Tag& t) {
        const std::string& n = t.name;
        if (n == "head") {
            inHead_ = !t.closing;
            return;
        }
        // Either body tag ends the head, so a page that leaves its head open still shows its text.
        if (n == "body") {
            inHead_ = false;
            return;
        }
        if (inHead_) return;
        if (n == "h1" || n == "h2" || n == "h3" || n == "h4" || n == "h5" || n == "h6") {
            if (t.closing) {
                flush();
            } else {
                // Levels four to six share the look of the third.
                startBlock(n == "h1"   ? PageBlockKind::Heading1
                           : n == "h2" ? PageBlockKind::Heading2
                                       : PageBlockKind::Heading3);
                heading_ = true;
            }
        } else if (n == "ul" || n == "ol") {
            flush();
            if (t.closing) {
                // A closing tag without an opening one is ignored.
                if (!lists_.empty()) lists_.pop_back();
            } else {
                int64_t startAt = 1;
                if (auto it = t.attrs.find("start"); it != t.attrs.end())
                    startAt = listStart(it->second);
                lists_.push_back({n == "ol", startAt});
            }
        } else if (n == "li") {
            flush();
            if (!t.closing) {
                cur_.kind = PageBlockKind::ListItem;
                // An item outside a list still gets one level of indent.
                cur_.depth = std::max<int>(1, int(lists_.size()));
                // The counter belongs to the innermost list, so a nested list does not disturb the
                // outer numbers. A start of 5 gives "5.", then "6.".
                if (!lists_.empty() && lists_.back().ordered)
                    cur_.marker = std::to_string(lists_.back().next++) + ".";
                else
                    cur_.marker = "\u2022";
            }
        } else if (n == "pre") {
            flush();
            if (t.closing) {
                pre_ = std::max(0, pre_ - 1);
                // flush ran while pre_ was still raised and left the new block preformatted, so
                // the kind is set back here.
                cur_.kind = PageBlockKind::Paragraph;
            } else {
                ++pre_;
                cur_.kind = PageBlockKind::Preformatted;
            }
        } else if (n == "hr") {
            flush();
            PageBlock rule;
            rule.kind = PageBlockKind::Rule;
            doc_.blocks.push_back(rule);
        } else if (n == "br") {
            addRun("\n");
        } else if (n == "a") {
            if (t.closing) {
                if (!links_.empty()) links_.pop_back();
            } else {
                auto it = t.attrs.find("href");
                // Pushed even without an href, so that the closing tag takes off its own entry and
                // not that of an outer link.
                links_.push_back(it == t.attrs.end() ? std::string() : it->second);
            }
        } else if (n == "b" || n == "strong" || n == "th" || n == "dt") {
            if (n == "th" || n == "dt") {
                if (!t.closing && !cur_.runs.empty()) addRun(n == "th" ? "   " : " ");
                if (n == "dt") {
                    if (!t.closing) flush();
                }
            }
            // Held at zero: a stray closing tag would otherwise cancel the next opening one.
            bold_ = std::max(0, bold_ + (t.closing ? -1 : 1));
        } else if (n == "code" || n == "kbd" || n == "samp" || n == "tt") {
            code_ = std::max(0, code_ + (t.closing ? -1 : 1));
        } else if (n == "td") {
            // The cells of a row share one block, and the blanks keep their words apart. The first
            // cell needs none.
            if (!t.closing && !cur_.runs.empty()) addRun("   ");
        } else if (isOneOf(n, {"p", "div", "section", "article", "header", "footer", "main", "nav",
                               "aside", "blockquote", "table", "tr", "dl", "dd", "figure",
                               "figcaption", "address", "form", "fieldset"})) {
            // Opening and closing tags both end the block. A tag that none of these branches names
            // has no effect, and its text joins the current block.
            flush();
        }
    }

    struct List {
        bool ordered;
        int64_t next;  // starts within 32 bits, so counting up never overflows
    };
    PageDocument doc_;
    PageBlock cur_;
    std::vector<List> lists_;
    std::vector<std::string> links_;
    int bold_ = 0, code_ = 0, pre_ = 0;
    bool heading_ = false;
    bool inHead_ = false;
};

}  // namespace

std::string PageBlock::plainText() const {
    std::string s;
    for (auto& r : runs) s += r.text;
    return s;
}

PageDocument parseHtml(std::string_view html) {
    return HtmlReader().run(html);
}

// Resolves a link against the page's address. With the base path "/a/b/c.html" and the link
// "../d.html", the last segment comes off to leave "/a/b/", the two are joined, ".." removes b,
// and the result is "/a/d.html".
std::string resolveUrl(const std::string& base, const std::string& href) {
    std::string h = href;
    while (!h.empty() && isSpace(h.front())) h.erase(0, 1);
    while (!h.empty() && isSpace(h.back())) h.pop_back();
    // A scheme of its own: "http:", "mailto:", ... (letters, digits, + - . before the colon).
    size_t colon = h.find(':');
    if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(h[0]))) {
        bool scheme = true;
        // A '/' or '?' before the colon means it belongs to a path or query, so "a/b:c" is a
        // relative link.
        for (size_t k = 0; k < colon; ++k)
            if (!std::isalnum(static_cast<unsigned char>(h[k])) && h[k] != '+' && h[k] != '-' &&
                h[k] != '.')
                scheme = false;
        if (scheme) return h;
    }
    std::string b = base.substr(0, base.find('#'));
    size_t schemeEnd = b.find("://");
    // Without a full base there is nothing to resolve against, so the link stays as it is.
    if (schemeEnd == std::string::npos) return h;
    size_t pathStart = b.find('/', schemeEnd + 3);
    std::string origin = pathStart == std::string::npos ? b : b.substr(0, pathStart);
    if (h.empty()) return b;
    if (h[0] == '#') return b + h;
    // Takes just the scheme and its colon from the base.
    if (h.rfind("//", 0) == 0) return b.substr(0, schemeEnd + 1) + h;
    if (h[0] == '/') return origin + h;
    std::string path = pathStart == std::string::npos ? "/" : b.substr(pathStart);
    if (h[0] == '?') return origin + path.substr(0, path.find('?')) + h;
    // The query goes first: it may contain a '/', which would be taken for the end of the
    // directory.
    path = path.substr(0, path.find('?'));
    path = path.substr(0, path.rfind('/') + 1);
    // Join and remove "." and ".." segments.
    std::string joined = path + h;
    std::string query;
    // The link's own query and fragment are set aside, so dots and slashes in them are not treated
    // as path segments.
    if (size_t q = joined.find_first_of("?#"); q != std::string::npos) {
        query = joined.substr(q);
        joined.erase(q);
    }
    std::vector<std::string> parts;
    size_t s = 1;
    while (s <= joined.size()) {
        size_t e = joined.find('/', s);
        std::string seg = joined.substr(s, e == std::string::npos ? std::string::npos : e - s);
        if (seg == "..") {
            // A ".." above the top is ignored.
            if (!parts.empty()) parts.pop_back();
        } else if (seg != ".") {
            // An empty last segment is kept, which preserves a trailing '/'.
            parts.push_back(seg);
        }
        if (e == std::string::npos) break;
        s = e + 1;
    }
    std::string out;
    for (auto& p : parts) out += "/" + p;
    if (out.empty()) out = "/";
    return origin + out + query;
}

// ================= layout =================

namespace {

// Lines of a block more indented than this are indented no further: the text stays in view.
constexpr int kMaxIndentLevels = 8;
// Widths are sums of character widths; a line whose sum comes this close to the edge is
// measured whole, so kerning never pushes text past it.
constexpr float kNearEdge = 12;

// Bytes of the UTF-8 character starting at s[i] (1 for a stray byte), within s.
size_t charBytes(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The first byte tells the length. A continuation byte found on its own counts as one, and the
    // limit stops a character cut off at the end of the text from reading past it.
    const size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
    return std::min(n, s.size() - i);
}

// The pen that layoutPage moves over the page, with y running down. The fields about the current
// line must be reset at the start of each block, while the character widths stay for the whole
// page. lastSegOnLine is the segment that more words may join, or -1. The theme and the output are
// held by reference, so a Flow must not outlive the call that made it.
struct Flow {
    const PageTheme& theme;
    float width;
    PageLayout& out;
    float y = 0;      // top of the current line
    float lineH = 0;  // height of the current line
    float left = 0;   // left edge of lines in this block
    float x = 0;      // where the next piece of text goes
    bool lineEmpty = true;
    int lastSegOnLine = -1;

    size_t lineStart = 0;  // first segment of the current line
    // The width of one character for each text size and weight. Measuring every word, or the
    // line so far at every word, made a large page take seconds.
    std::unordered_map<uint64_t, float> charWidths{};

    float right() const { return width - theme.padding; }

    float charWidth(const TextStyle& st, std::string_view ch) {
        uint64_t packed = 0;  // at most four bytes
        for (unsigned char c : ch) packed = packed << 8 | c;
        // The character fills the low 32 bits, the weight is bit 39 and the size starts at bit 40,
        // so the three parts do not overlap.
        const uint64_t key =
            (uint64_t(uint16_t(st.size)) << 40) | (uint64_t(st.bold) << 39) | packed;
        if (auto it = charWidths.find(key); it != charWidths.end()) return it->second;
        // A blank measured alone comes out narrower than it is drawn between two words: it is
        // measured between two letters instead.
        const float w =
            ch == " " ? measureText(st, "x x").x - measureText(st, "xx").x : measureText(st, ch).x;
        charWidths.emplace(key, w);
        return w;
    }
    float textWidth(const TextStyle& st, std::string_view s) {
        float w = 0;
        for (size_t i = 0; i < s.size();) {
            const size_t n = charBytes(s, i);
            w += charWidth(st, s.substr(i, n));
            i += n;
        }
        return w;
    }

    // Smaller text (code) sits on the line's bottom, near the larger text's baseline.
    void settleLine() {
        for (size_t k = lineStart; k < out.segments.size(); ++k) {
            PageSegment& s = out.segments[k];
            if (s.box.h < lineH) s.box.y += (lineH - s.box.h) * 0.8f;
        }
        lineStart = out.segments.size();
    }

    void newLine(float minHeight) {
        // Must come first, because it needs the line's height and that is reset below.
        settleLine();
        // An empty line still takes up minHeight, so two breaks in a row leave a visible gap.
        y += lineEmpty ? minHeight : lineH;
        lineH = 0;
        x = left;
        lineEmpty = true;
        lastSegOnLine = -1;
    }

    // Does not test whether the text fits; the callers decide that first.
    void place(std::string_view w, float ww, const TextStyle& st, const std::string& href) {
        const float lh = lineHeight(st);
        PageSegment seg;
        seg.text = std::string(w);
        seg.style = st;
        seg.href = href;
        seg.box = {x, y, ww, lh};
        out.segments.push_back(std::move(seg));
        lastSegOnLine = int(out.segments.size()) - 1;
        x += ww;
        lineH = std::max(lineH, lh);
        lineEmpty = false;
    }

    // A word (or a preformatted line) wider than a whole line is cut where it stops fitting:
    // the view does not scroll sideways, and one piece of text the size of the page would make
    // a picture the size of the page.
    void longWord(std::string_view w, const TextStyle& st, const std::string& href) {
        // Begins on a fresh line, which also makes a space before the word unnecessary.
        if (!lineEmpty) newLine(lineHeight(st));
        size_t from = 0;
        float acc = 0;
        for (size_t i = 0; i < w.size();) {
            const size_t n = charBytes(w, i);
            const float cw = charWidth(st, w.substr(i, n));
            // The first condition keeps at least one character in each piece, so even a view
            // narrower than a character makes progress. With 100 units of room and characters 30
            // wide, each piece holds three.
            if (i > from && x + acc + cw > right()) {
                place(w.substr(from, i - from), acc, st, href);
                newLine(lineHeight(st));
                from = i;
                acc = 0;
            }
            acc += cw;
            i += n;
        }
        // The last piece leaves its line open, so the next word can follow on it.
        if (from < w.size()) place(w.substr(from), acc, st, href);
    }

    // Places one word (with the space before it when not first on the line).
    void word(std::string_view w, const TextStyle& st, const std::string& href, bool spaceBefore) {
        const float ww = textWidth(st, w);
        if (ww > right() - left) return longWord(w, st, href);
        const float space = spaceBefore ? charWidth(st, " ") : 0;
        auto joinable = [&](const PageSegment& s) { return s.style == st && s.href == href; };
        // A word of the same style and link is added to the segment before it, which keeps the
        // number of pieces small.
        if (lastSegOnLine >= 0 && joinable(out.segments[size_t(lastSegOnLine)])) {
            PageSegment& seg = out.segments[size_t(lastSegOnLine)];
            float cw = seg.box.w + space + ww;
            // With the edge at 600 a sum ending at 560 is taken as it is, while one ending at 590
            // is replaced by the true width of the whole text. The check works on both sides of
            // the edge, so a sum slightly too large does not break the line early.
            if (std::fabs(seg.box.x + cw - right()) <= kNearEdge) {
                std::string candidate = seg.text + (spaceBefore ? " " : "") + std::string(w);
                cw = measureText(st, candidate).x;
            }
            if (seg.box.x + cw <= right() || lineEmpty) {
                if (spaceBefore) seg.text += ' ';
                seg.text += w;
                seg.box.w = cw;
                x = seg.box.x + cw;
                const float lh = lineHeight(st);
                lineH = std::max(lineH, lh);
                seg.box.h = std::max(seg.box.h, lh);
                return;
            }
            // The word goes to the next line without its space.
            newLine(lineHeight(st));
        } else if (!lineEmpty) {
            // A run of another style (bold, a link) starts here. The line so far was summed from
            // single characters, which falls a little short of the drawn text; measured once
            // now, the run before keeps its space instead of running into this one.
            if (lastSegOnLine >= 0) {
                PageSegment& prev = out.segments[size_t(lastSegOnLine)];
                const float exact = measureText(prev.style, prev.text).x;
                // Moves the pen by the same correction as the width, so the new run starts where
                // the drawn text ends.
                x += exact - prev.box.w;
                prev.box.w = exact;
            }
            if (x + space + ww > right())
                newLine(lineHeight(st));
            else
                x += space;
        }
        place(w, ww, st, href);
    }
};

}  // namespace

PageLayout layoutPage(const PageDocument& doc, float width, const PageTheme& theme,
                      const std::string& baseUrl) {
    PageLayout out;
    Flow f{theme, width, out};
    // Both start empty, so a leading run without a link needs no resolving.
    std::string lastHref, href;  // runs of one link follow each other: resolved once
    f.y = theme.padding;
    for (const PageBlock& b : doc.blocks) {
        TextStyle base{.size = theme.bodySize, .color = theme.text};
        // The gaps add up and are not merged: two paragraphs in a row stand 10 + 10 = 20 apart.
        float before = 10, after = 10;
        switch (b.kind) {
            case PageBlockKind::Heading1:
                base = {.size = theme.h1Size, .bold = true, .color = theme.heading};
                before = 18, after = 12;
                break;
            case PageBlockKind::Heading2:
                base = {.size = theme.h2Size, .bold = true, .color = theme.heading};
                before = 20, after = 8;
                break;
            case PageBlockKind::Heading3:
                base = {.size = theme.h3Size, .bold = true, .color = theme.heading};
                before = 14, after = 6;
                break;
            case PageBlockKind::ListItem:
                before = 3, after = 3;
                break;
            case PageBlockKind::Preformatted:
                base.size = theme.codeSize;
                break;
            case PageBlockKind::Rule:
                before = 12, after = 12;
                break;
            case PageBlockKind::Paragraph:
                break;
        }
        // The top padding already sets the first block off.
        if (&b == &doc.blocks.front()) before = 0;
        f.y += before;
        if (b.kind == PageBlockKind::Rule) {
            out.rules.push_back({theme.padding, f.y, width - 2 * theme.padding, 2});
            f.y += 2 + after;
            continue;
        }
        // With a padding of 20 and an indent of 24, an item at depth 2 starts at 20 + 2 * 24 = 68.
        f.left = theme.padding + (b.kind == PageBlockKind::ListItem
                                      ? theme.indent * float(std::min(b.depth, kMaxIndentLevels))
                                      : 0);
        f.x = f.left;
        f.lineH = 0;
        f.lineEmpty = true;
        f.lastSegOnLine = -1;
        f.lineStart = out.segments.size();
        // The marker bypasses place(), so the line still counts as empty and the text cannot join
        // the marker's segment. With the left edge at 60 and a marker 70 wide, the marker sits at
        // 2 and the text starts at 2 + 70 + 10 = 82.
        if (b.kind == PageBlockKind::ListItem && !b.marker.empty()) {
            TextStyle ms = base;
            ms.bold = true;
            ms.color = theme.heading;
            float mw = measureText(ms, b.marker).x;
            PageSegment m;
            m.text = b.marker;
            m.style = ms;
            // In the margin before the text; a number too long for it pushes the first line right.
            m.box = {std::max(2.f, f.left - 10 - mw), f.y, mw, lineHeight(ms)};
            f.x = std::max(f.left, m.box.x + mw + 10);
            out.segments.push_back(std::move(m));
        }
        bool pendingSpace = false;
        for (const PageRun& r : b.runs) {
            if (r.text == "\n") {
                // A space before a forced break would otherwise indent the next line.
                pendingSpace = false;
                f.newLine(lineHeight(base));
                continue;
            }
            TextStyle st = base;
            if (r.bold) st.bold = true;
            if (r.code) st.size = theme.codeSize;
            if (r.href != lastHref) {
                lastHref = r.href;
                href = r.href.empty() ? std::string() : resolveUrl(baseUrl, r.href);
            }
            if (!href.empty()) st.color = theme.link;
            if (b.kind == PageBlockKind::Preformatted) {
                // Kept as written: one piece per line, no wrapping.
                f.word(r.text, st, href, false);
                continue;
            }
            // Words, remembering whether a space separated each from what came before (also
            // across runs: "under <code>x</code>" keeps its space).
            bool space = pendingSpace || (!r.text.empty() && r.text.front() == ' ');
            // Remembered for the next run, since the space may stand at the end of this one.
            pendingSpace = !r.text.empty() && r.text.back() == ' ';
            size_t k = 0;
            while (k < r.text.size()) {
                while (k < r.text.size() && r.text[k] == ' ') {
                    space = true;
                    ++k;
                }
                size_t e = r.text.find(' ', k);
                if (e == std::string::npos) e = r.text.size();
                if (e > k)
                    f.word(std::string_view(r.text).substr(k, e - k), st, href,
                           space && !f.lineEmpty);
                space = false;
                k = e;
            }
        }
        // The last line has no newLine after it, so it is settled and its height added here. If
        // the block ended in a break, the line is empty and adds nothing.
        f.settleLine();
        f.y += f.lineEmpty ? 0 : f.lineH;
        f.lineH = 0;
        f.y += after;
    }
    // Drawn from the final boxes, so this waits until settleLine has moved the smaller pieces.
    for (const PageSegment& s : out.segments)
        if (!s.href.empty())
            out.underlines.push_back({s.box.x, s.box.y + s.box.h - 3, s.box.w, 1.5f});
    out.height = f.y + theme.padding;
    return out;
}

// ================= the view =================

namespace {

// One link's text on the page: a click opens it (a drag scrolls the page instead).
class PageLink final : public Component, public PointerHandler {
public:
    PageLink(Ref<PageView> view, std::string href) : view_(view), href_(std::move(href)) {}
    unsigned handledEvents() const override { return kPointerClick; }
    void onPointerClick(const PointerEvent&) override {
        // The handler is looked up at the click, so onLink may be replaced after the page is
        // built. The address was already resolved by layoutPage.
        if (view_ && view_->onLink) view_->onLink(href_);
    }
    std::string_view typeName() const override { return "PageLink"; }

private:
    Ref<PageView> view_;
    std::string href_;
};

}  // namespace

// Fills in the user agent and link handler just where none was set. The content object made here
// is a first holder that rebuild replaces.
void PageView::awake() {
    if (userAgent.empty())
        userAgent = "Mirel/" + appVersion() + " (" + platformCode() + "; page view)";
    if (!onLink) onLink = [](const std::string& href) { openUrl(href); };
    Object& o = object();
    background_ = &o.addComponent<ImageView>(nullptr, Color::white());
    background_->raycastTarget = true;
    o.addComponent<Mask>();
    scroll_ = &o.addComponent<ScrollView>();
    content_ = &o.createChild("Content");
    scroll_->content = content_;
}

void PageView::setBackground(Color c) {
    if (background_) background_->color = c;
}

void PageView::postMessage(const std::string& message) {
    if (onMessage) onMessage(message);
}

void PageView::loadUrl(const std::string& url) {
    // Raised first, so that an older fetch which still comes back finds a different number and
    // ends. stopAllCoroutines alone is not enough, since it leaves a sequence that is running at
    // that moment to suspend by itself.
    ++generation_;
    stopAllCoroutines();
    url_ = url;
    error_.clear();
    notice_.clear();
    status_ = Status::Loading;
    doc_ = {};
    // Shows an empty page while the new one loads.
    rebuild();
    // Called before the fetch starts, because the fetch runs at once up to its first wait. An
    // unsupported address would otherwise report its error before the start.
    if (onStarted) onStarted(url);
    startCoroutine(fetch(url), "PageFetch");
}

// Takes the address by value: the sequence outlives this call, and a reference could dangle after
// the wait.
Sequence PageView::fetch(std::string url) {
    uint64_t gen = generation_;
    // An address without a colon is taken whole here and fails the test below.
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string failure;
    HttpResponse resp;
    if (scheme != "http" && scheme != "https") {
        failure = "unsupported address";
    } else if (!HttpClient::Inst) {
        failure = "no network client";
    } else {
        HttpRequest req;
        req.url = url;
        req.headers = {{"User-Agent", userAgent}, {"Accept", "text/html, text/plain;q=0.8"}};
        req.followRedirects = true;
        req.connectTimeoutSeconds = 8;
        req.totalTimeoutSeconds = 20;
        // 4 MiB.
        req.maxResponseBytes = 4u << 20;
        resp = co_await WebRequest(*HttpClient::Inst, std::move(req));
        // Anything may have happened during the wait. If another load began, this one must not
        // touch the page, the status or the callbacks.
        if (gen != generation_) co_return;
        // A failed connection has no status worth showing, so the two kinds of failure are told
        // apart. The transport's own message is preferred when there is one.
        if (!resp.transportOk)
            failure = resp.error.empty() ? "no answer" : resp.error;
        else if (!resp.success())
            failure = "HTTP " + std::to_string(resp.status);
    }
    if (!failure.empty()) {
        status_ = Status::Error;
        // Keeps the full masked address for onError and stateJson, unlike the text shown to the
        // player.
        error_ = maskSecrets(failure + " " + url);
        // The player is shown where the page lives, not its query: that is where a token rides,
        // and a long query would run off the view.
        showMessage(tr("This page could not be loaded."),
                    fill(tr("The address {address} did not answer ({reason}). Check your "
                            "connection and try again later."),
                         {{"address", maskSecrets(url.substr(0, url.find_first_of("?#")))},
                          {"reason", maskSecrets(failure)}}));
        status_ = Status::Error;
        if (onError) onError(error_);
        co_return;
    }
    showHtml(resp.body, url);
    if (onLoaded) onLoaded(url);
}

void PageView::showHtml(std::string_view html, const std::string& baseUrl,
                        const std::string& notice) {
    // rebuild resolves the page's links against this address, so it must be set before that call.
    url_ = baseUrl;
    notice_ = notice;
    doc_ = parseHtml(html);
    // A page may echo what its address carried; no secret reaches the screen that way.
    doc_.title = maskSecrets(doc_.title);
    // Done run by run after parsing. The link targets are left as they are, because a click needs
    // the real address; stateJson masks them in its output.
    for (PageBlock& b : doc_.blocks)
        for (PageRun& r : b.runs) r.text = maskSecrets(r.text);
    status_ = Status::Loaded;
    rebuild();
}

// Builds the document directly, so the texts are shown as written and not read as HTML. It leaves
// url_ and status_ alone; those belong to the caller.
void PageView::showMessage(const std::string& heading, const std::string& detail) {
    doc_ = {};
    PageBlock h;
    h.kind = PageBlockKind::Heading2;
    h.runs.push_back({heading, {}, true, false});
    doc_.blocks.push_back(h);
    PageBlock p;
    p.runs.push_back({detail, {}, false, false});
    doc_.blocks.push_back(p);
    notice_.clear();
    rebuild();
}

void PageView::rebuild() {
    // Before awake there is no content object, so nothing can be laid out.
    if (!content_) return;
    // A fresh content object: the old one goes at the end of the frame, hidden until then.
    content_->setActive(false);
    // The pieces are children of this object and go with it, so shown_ is simply cleared below and
    // its entries are not destroyed one by one.
    destroy(content_);
    Object& o = object();
    content_ = &o.createChild("Content");
    // Hung from the middle of the view's top edge, so the page grows downwards.
    content_->setAnchor({0.5f, 1});
    content_->setPivot({0.5f, 1});
    if (scroll_) scroll_->content = content_;
    const float w = o.size().x;
    // Must happen before the layouts are replaced, since the pieces point to their segments.
    pieces_.clear();
    shown_.clear();
    auto addPieces = [&](const PageLayout& l, float top) {
        int index = 0;
        for (const PageSegment& s : l.segments) {
            Rect r = s.box;
            r.y += top;
            r.w += 2;  // measuring and drawing may differ by a pixel
            pieces_.push_back(
                {r, &s, (s.href.empty() ? "Text" : "Link") + std::to_string(index++), {}});
        }
        for (Rect r : l.rules) {
            r.y += top;
            pieces_.push_back({r, nullptr, "Rule", theme.rule});
        }
        for (Rect r : l.underlines) {
            r.y += top;
            pieces_.push_back({r, nullptr, "Underline", theme.link});
        }
    };
    float top = 0;
    noticeLayout_ = {};
    if (!notice_.empty()) {
        // The notice in a tinted band across the top, the page below it. The band stays made:
        // it must be drawn before the notice's text.
        PageDocument nd;
        PageBlock nb;
        nb.runs.push_back({notice_, {}, true, false});
        nd.blocks.push_back(nb);
        noticeLayout_ = layoutPage(nd, w, theme);
        const float pad = theme.padding;
        // Reaches 12 beyond the notice's text area on each side. With a padding of 24, a width of
        // 600 and a layout height of 70 it starts at 12, is 576 wide and 46 high.
        const Rect band{pad - 12, pad - 12, w - 2 * pad + 24, noticeLayout_.height - 2 * pad + 24};
        makePiece({band, nullptr, "Notice", Color::rgba8(0xfb, 0xec, 0xc4)});
        addPieces(noticeLayout_, 0);
        // The lower edge of the band, where the page's own top padding begins.
        top = noticeLayout_.height - pad + 12;
    }
    layout_ = layoutPage(doc_, w, theme, url_);
    addPieces(layout_, top);
    // At least as high as the view, so a short page still fills it.
    content_->setSize(w, std::max(top + layout_.height, o.size().y));
    // showVisible searches this list by the top edge, so the order is required. Pieces with the
    // same top keep the order in which they were added.
    std::stable_sort(pieces_.begin(), pieces_.end(),
                     [](const Piece& a, const Piece& b) { return a.box.y < b.box.y; });
    // A piece may start above a range and still reach into it. The greatest height tells
    // showVisible how much further up to look.
    tallest_ = 0;
    for (const Piece& p : pieces_) tallest_ = std::max(tallest_, p.box.h);
    if (scroll_) scroll_->setOffset(0);
    // Differs from the offset of 0 just set, so showVisible does not take the new page for one
    // already shown.
    shownOffset_ = -1;
    showVisible();
}

Object& PageView::makePiece(const Piece& p) {
    Object& c = content_->createChild(p.name);
    c.setAnchor({0, 1});
    c.setPivot({0, 1});
    c.setSize(p.box.w, p.box.h);
    // Layout measures down from the top and objects use y up, so the sign changes: a box at (20,
    // 100) goes to (20, -100) from the top-left corner.
    c.setLocalPosition(p.box.x, -p.box.y);
    if (!p.segment) {
        // Rules, underlines and bands must not catch the clicks meant for a link.
        c.addComponent<ImageView>(nullptr, p.fill).raycastTarget = false;
        return c;
    }
    const PageSegment& s = *p.segment;
    auto& tv = c.addComponent<TextView>(s.text, s.style);
    tv.verticalAlign = 0;
    if (!s.href.empty()) {
        // Lets the text receive the click that PageLink handles.
        tv.raycastTarget = true;
        c.addComponent<PageLink>(Ref<PageView>(this), s.href);
    }
    return c;
}

// Runs after the frame's updates and so sees an offset changed in them. A frame without scrolling
// or resizing ends at the first test.
void PageView::lateUpdate() {
    showVisible();
}

void PageView::showVisible() {
    const float offset = scroll_ ? scroll_->offset() : 0;
    const float viewH = object().size().y;
    if (!content_ || (offset == shownOffset_ && viewH == shownHeight_)) return;
    shownOffset_ = offset;
    shownHeight_ = viewH;
    // A screen's height above and below is kept made, so a scroll never shows a gap.
    const float from = offset - viewH - tallest_, to = offset + 2 * viewH;
    auto byTop = [](const Piece& p, float y) { return p.box.y < y; };
    const size_t lo =
        size_t(std::lower_bound(pieces_.begin(), pieces_.end(), from, byTop) - pieces_.begin());
    const size_t hi =
        size_t(std::lower_bound(pieces_.begin(), pieces_.end(), to, byTop) - pieces_.begin());
    // The keys are indices into pieces_, valid until the next rebuild. Erasing returns the next
    // entry, so the loop can go on while it removes.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->first < lo || it->first >= hi) {
            // Hidden at once, because the destruction waits until the end of the frame.
            it->second->setActive(false);
            destroy(it->second);
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t k = lo; k < hi; ++k)
        if (!shown_.count(k)) shown_.emplace(k, &makePiece(pieces_[k]));
}

// Lists the page's links with their resolved addresses, without the notice. A link that wraps or
// changes style gives one entry for each piece of its text.
std::vector<std::pair<std::string, std::string>> PageView::links() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const PageSegment& s : layout_.segments)
        if (!s.href.empty()) out.emplace_back(s.text, s.href);
    return out;
}

// Addresses are masked here on the way out; the title and the page's text were masked when the
// page was shown.
Json PageView::stateJson() const {
    const char* st = status_ == Status::Loading  ? "loading"
                     : status_ == Status::Loaded ? "loaded"
                     : status_ == Status::Error  ? "error"
                                                 : "empty";
    Json headings = Json::array();
    for (const PageBlock& b : doc_.blocks)
        if (b.kind == PageBlockKind::Heading1 || b.kind == PageBlockKind::Heading2 ||
            b.kind == PageBlockKind::Heading3)
            headings.push_back(b.plainText());
    Json links = Json::array();
    // The local variable hides the method of the same name, hence the explicit this.
    for (auto& [text, href] : this->links())
        links.push_back({{"text", text}, {"href", maskSecrets(href)}});
    Json s = {{"url", maskSecrets(url_)}, {"status", st},
              {"title", doc_.title},      {"error", error_},
              {"notice", notice_},        {"headings", headings},
              {"links", links},           {"blocks", doc_.blocks.size()}};
    if (scroll_) s["scroll"] = {{"offset", scroll_->offset()}, {"range", scroll_->scrollRange()}};
    return s;
}

PageView& addPageView(Object& parent, const std::string& name) {
    Object& o = parent.createChild(name);
    // Sized before the view is added, since layout takes its width from this object.
    o.setSize(parent.size());
    return o.addComponent<PageView>();
}

}  // namespace platform
