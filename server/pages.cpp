// The catalogue (POST /MoreGames), catalogue taps (POST /TrackMGOG), feedback (POST
// /gamefeedback), the more-games page (GET /PreMoreGames) and the files served from the pages
// and icons folders, the rules and privacy pages in the language a request asks for when a copy
// in it ships. File names come only from keywords that pass isKeyword and language codes that
// pass isLanguageCode, so no request can reach a file outside those folders.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "server/client_address.h"
#include "server/routes.h"
#include "server/validate.h"

namespace mirel::server {

namespace fs = std::filesystem;

namespace {

// Registers handlers on ctx.router in two styles. Plain ones fill the HttpResponse before
// returning; the tap and feedback ones receive a Respond, queue a write on ctx.store and leave the
// answer to answerWhenCommitted. The catalogue JSON is only read: catalogueEntries turns it into
// the list behind both the JSON reply and the HTML page. Rules, privacy and icons go through
// serveFile, which reads the file from disk on each request.
constexpr std::size_t kNameLimit = 200;  // characters of a keyword, game name or organisation

// The catalogue's entries other than `own`, icons starting with "/" made absolute on origin.
Json catalogueEntries(const Json& catalogue, const std::string& own, const std::string& origin) {
    Json data = Json::array();
    for (const auto& e : catalogue["data"]) {
        if (e["keyword"] == own) continue;
        std::string icon = e["icon"];
        if (!icon.empty() && icon.front() == '/') icon = origin + icon;
        data.push_back(Json{
            {"keyword", e["keyword"]}, {"name", e["name"]}, {"icon", icon}, {"link", e["link"]}});
    }
    return data;
}

int intOr(const Json& j, const char* name, int fallback) {
    // The fallback covers only a missing name; a text stored under that name makes get throw.
    return j.contains(name) ? j[name].get<int>() : fallback;
}

// Where the client reached us, as the start of an address: --public-url when given; else the
// scheme a trusted load balancer says the client used (http without one) and the Host it asked
// for (checked when the request was read), or our own address and port without one.
std::string replyOrigin(const RouteContext& ctx, const HttpRequest& req) {
    if (!ctx.options.publicUrl.empty()) return ctx.options.publicUrl;
    std::string scheme = "http";
    if (req.viaTrustedProxy)
        if (auto s = forwardedScheme(req)) scheme = *s;
    std::string host = req.header("Host");
    if (host.empty()) {
        const std::string& a = ctx.options.address;
        host = (a.find(':') != std::string::npos ? "[" + a + "]" : a) + ":" +
               std::to_string(req.localPort);
    }
    return scheme + "://" + host;
}

// The whole file: ranges are not served (the files are small), so a Range header with any
// number of parts still gets one bounded answer.
void serveFile(HttpResponse& res, const fs::path& file, const char* type) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    // On Linux a directory can be opened for reading, so an open stream alone does not prove there
    // is a file to send. The ec overload reports a failed check as false instead of throwing.
    if (!in || !fs::is_regular_file(file, ec)) return replyError(res, 404, "not found");
    std::stringstream bytes;
    // An empty file inserts nothing and sets failbit on bytes, but str() still works, so the
    // answer is 200 with an empty body.
    bytes << in.rdbuf();
    res.status = 200;
    res.body = bytes.str();
    res.contentType = type;
    res.headers.emplace_back("Accept-Ranges", "none");
}

// A language code as the game and the pages' file names write it: "ru", "pt_BR".
bool isLanguageCode(std::string_view code) {
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (code.size() != 2 && code.size() != 5) return false;
    if (!lower(code[0]) || !lower(code[1])) return false;
    return code.size() == 2 || (code[2] == '_' && upper(code[3]) && upper(code[4]));
}

// The languages a request asks for, first choice first: its "lang" parameter (the game's), then
// the tags of Accept-Language (a browser's) as codes ("pt-BR" -> "pt_BR", then "pt"). Only codes
// that pass isLanguageCode, so none can name a file outside the folder.
std::vector<std::string> askedLanguages(const HttpRequest& req) {
    std::vector<std::string> out;
    auto add = [&](std::string code) {
        if (isLanguageCode(code) && std::find(out.begin(), out.end(), code) == out.end())
            out.push_back(code);
    };
    add(req.param("lang"));
    const std::string all = req.headerList("Accept-Language");
    std::string_view list = all;
    for (int tags = 0; !list.empty() && tags < 8; ++tags) {
        const size_t comma = list.find(',');
        std::string_view tag = list.substr(0, comma);
        tag = tag.substr(0, tag.find(';'));
        while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
        while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
        std::string code(tag);
        for (char& c : code) c = c == '-' ? '_' : c;
        if (code.size() == 5) {
            code[0] = char(std::tolower(static_cast<unsigned char>(code[0])));
            code[1] = char(std::tolower(static_cast<unsigned char>(code[1])));
            code[3] = char(std::toupper(static_cast<unsigned char>(code[3])));
            code[4] = char(std::toupper(static_cast<unsigned char>(code[4])));
            add(code);
            code.resize(2);
        }
        for (char& c : code) c = char(std::tolower(static_cast<unsigned char>(c)));
        add(code);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

// `stem`.<lang>.html in `folder` for the first language asked for that has one, else the
// English `stem`.html; the language served goes in Content-Language.
void servePage(HttpResponse& res, const HttpRequest& req, const fs::path& folder,
               const std::string& stem) {
    std::error_code ec;
    for (const std::string& code : askedLanguages(req)) {
        if (code == "en") break;  // the pages' own language, asked for before any other
        const fs::path own = folder / (stem + "." + code + ".html");
        if (!fs::is_regular_file(own, ec)) continue;
        serveFile(res, own, "text/html; charset=utf-8");
        res.headers.emplace_back("Content-Language", code);
        res.headers.emplace_back("Vary", "Accept-Language");
        return;
    }
    serveFile(res, folder / (stem + ".html"), "text/html; charset=utf-8");
    res.headers.emplace_back("Vary", "Accept-Language");
}

// Goes unescaped into the page's style element, so the page needs no stylesheet request; the text
// must never contain a closing style tag.
const char* kPageStyle = R"css(
body{margin:0;background:radial-gradient(circle at 50% 35%,#1f6b43,#0d3b24);min-height:100vh;
font-family:"DejaVu Sans",Verdana,sans-serif;color:#2b2b2b}
main{max-width:640px;margin:0 auto;padding:32px 16px}
h1{color:#e8b64c;font-size:36px;text-align:center;margin:8px 0 24px;text-shadow:0 2px 2px #0008}
ul{list-style:none;padding:0;margin:0}
li{background:#f7f3ea;border-radius:12px;margin:0 0 12px;box-shadow:0 2px 4px #0006}
a{display:flex;align-items:center;gap:16px;padding:12px 16px;color:#2b2b2b;text-decoration:none;
font-size:20px;font-weight:bold}
img{width:64px;height:64px;border-radius:14px;flex:none}
span.go{margin-left:auto;color:#e8b64c;font-size:26px}
p{color:#f7f3ea;text-align:center;font-size:20px}
)css";

std::string moreGamesPage(const Json& entries) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>More Games</title><style>";
    html += kPageStyle;
    html += "</style></head><body><main><h1>More Games</h1>\n";
    if (entries.empty()) {
        html += "<p>No other games yet.</p>\n";
    } else {
        html += "<ul>\n";
        for (const auto& e : entries) {
            // Link, icon and name are escaped because they land in attributes and markup; a quote
            // in a link would otherwise end the href early. The icon may also carry the host taken
            // from the request.
            html += "<li><a href=\"" + htmlEscape(e["link"].get<std::string>()) + "\"><img src=\"" +
                    htmlEscape(e["icon"].get<std::string>()) + "\" alt=\"\">" +
                    htmlEscape(e["name"].get<std::string>()) +
                    "<span class=\"go\">&#x203A;</span></a></li>\n";
        }
        html += "</ul>\n";
    }
    html += "</main></body></html>\n";
    return html;
}

}  // namespace

void addCatalogueRoutes(const RouteContext& ctx) {
    ctx.router.post("/MoreGames", kSmallBodyLimit,
                    [ctx](const HttpRequest& req, HttpResponse& res) {
                        auto body = tokenFormBody(ctx, req, res);
                        if (!body) return;
                        bool bad = false;
                        const auto keyword = textMember(*body, "keyword", kNameLimit, false, &bad);
                        if (bad) return replyError(res, 400, "\"keyword\" must be a text");
                        Json reply{{"error", false},
                                   {"dxProb", intOr(ctx.catalogue, "dxProb", 60)},
                                   {"winningProb", intOr(ctx.catalogue, "winningProb", 50)},
                                   {"compulsoryProb", intOr(ctx.catalogue, "compulsoryProb", 80)},
                                   {"FRONTEND_LOG", intOr(ctx.catalogue, "FRONTEND_LOG", 0)},
                                   {"data", catalogueEntries(ctx.catalogue, keyword.value_or(""),
                                                             replyOrigin(ctx, req))}};
                        replyJson(res, 200, reply);
                    });

    ctx.router.postAsync(
        "/TrackMGOG", kSmallBodyLimit, [ctx](const HttpRequest& req, Respond respond) {
            HttpResponse res;
            auto body = tokenFormBody(ctx, req, res);
            if (!body) return respond(std::move(res));
            bool bad = false;
            Tap tap;
            tap.keyword = textMember(*body, "keyword", kNameLimit, true, &bad).value_or("");
            tap.gameName = textMember(*body, "gameName", kNameLimit, true, &bad).value_or("");
            tap.organization =
                textMember(*body, "organization", kNameLimit, false, &bad).value_or("");
            if (auto it = body->find("device_type"); it != body->end()) {
                if (it->is_number_integer() && !it->is_number_unsigned())
                    tap.deviceType = it->get<std::int64_t>();
                else if (it->is_number_unsigned() && it->get<std::uint64_t>() <= INT64_MAX)
                    tap.deviceType = static_cast<std::int64_t>(it->get<std::uint64_t>());
                else
                    bad = true;
            }
            if (bad || tap.keyword.empty())
                return respond(errorResponse(400,
                                             "\"keyword\" and \"gameName\" texts are needed; "
                                             "\"device_type\" is a number"));
            ctx.store.write(TapWrite{std::move(tap)}, answerWhenCommitted(std::move(respond)));
        });

    ctx.router.postAsync(
        "/gamefeedback", kFeedbackBodyLimit, [ctx](const HttpRequest& req, Respond respond) {
            HttpResponse res;
            auto body = tokenFormBody(ctx, req, res);
            if (!body) return respond(std::move(res));
            bool bad = false;
            Feedback f;
            f.email = textMember(*body, "email", kTextLimit, true, &bad).value_or("");
            f.subject = textMember(*body, "subject", kTextLimit, true, &bad).value_or("");
            f.message = textMember(*body, "message", kTextLimit, true, &bad).value_or("");
            f.gameName = textMember(*body, "game_name", kTextLimit, false, &bad).value_or("");
            if (bad)
                return respond(errorResponse(400,
                                             "\"email\", \"subject\" and \"message\" are texts "
                                             "of at most 4000 characters"));
            ctx.store.write(FeedbackWrite{std::move(f)}, answerWhenCommitted(std::move(respond)));
        });

    ctx.router.get("/PreMoreGames", [ctx](const HttpRequest& req, HttpResponse& res) {
        if (!checkToken(ctx, req.param("token"), res)) return;
        const Json entries =
            catalogueEntries(ctx.catalogue, req.param("keyword"), replyOrigin(ctx, req));
        res.status = 200;
        res.body = moreGamesPage(entries);
        res.contentType = "text/html; charset=utf-8";
    });

    ctx.router.get("/rules/*", [ctx](const HttpRequest& req, HttpResponse& res) {
        const std::string& keyword = req.matches[0];
        if (!isKeyword(keyword)) return replyError(res, 404, "not found");
        servePage(res, req, ctx.options.pages / "rules", keyword);
    });

    ctx.router.get("/home/privacy", [ctx](const HttpRequest& req, HttpResponse& res) {
        servePage(res, req, ctx.options.pages, "privacy");
    });

    ctx.router.get("/icons/*", [ctx](const HttpRequest& req, HttpResponse& res) {
        const std::string& name = req.matches[0];
        const std::string ext = ".png";
        if (name.size() <= ext.size() ||
            name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
            return replyError(res, 404, "not found");
        const std::string keyword = name.substr(0, name.size() - ext.size());
        if (!isKeyword(keyword)) return replyError(res, 404, "not found");
        serveFile(res, ctx.options.icons / name, "image/png");
    });
}

}  // namespace mirel::server
