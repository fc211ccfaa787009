// The catalogue, its taps, feedback, the HTML pages, icons and the update check over HTTP, on both
// stores; and the catalogue, icons and release file shipped with the build.
#include <vector>

#include "server/secrets.h"
#include "server_fixture.h"

namespace mirel::server::testing {
namespace {

// Posts body as JSON and returns the reply's text, leaving the HTTP status in *status, which must
// not be null. When no reply arrives the status is -1 and the text is empty, so a dead server
// shows up as a failed status check, not as a crash on an empty result.
std::string post(httplib::Client& c, const char* path, const Json& body, int* status) {
    auto r = c.Post(path, body.dump(), "application/json");
    *status = r ? r->status : -1;
    return r ? r->body : "";
}

using Catalogue = ServerTest;

TEST_P(Catalogue, MoreGamesListsTheOtherGamesWithAbsoluteIconsAndTheTuningValues) {
    int status = 0;
    const Json form{
        {"keyword", "mirel"}, {"device_type", 11}, {"organization", "vk"}, {"token", kToken}};
    auto j = Json::parse(post(http(), "/MoreGames", form, &status));
    ASSERT_EQ(status, 200);
    // The icon addresses carry the port this run's server listens on, so the expected JSON is
    // assembled around it.
    const std::string host = "127.0.0.1:" + std::to_string(server_->port());
    // The raw string is broken twice to let host in. The caller's own game, mirel, is not in the
    // list. Alpha's icon becomes absolute on this server, while beta's already absolute address
    // passes through unchanged. The name keeps its bare <&> here; only the HTML page escapes it.
    const Json expected =
        Json::parse(R"({"error":false,"dxProb":70,"winningProb":40,
        "compulsoryProb":90,"FRONTEND_LOG":1,"data":[
        {"keyword":"alpha","name":"Alpha <&> Games","icon":"http://)" +
                    host +
                    R"(/icons/alpha.png","link":"https://s.example/?id=com.vk.alpha"},
        {"keyword":"beta","name":"Beta","icon":"https://cdn.example/beta.png","link":"https://s.example/?id=com.vk.beta"}]})");
    EXPECT_EQ(j, expected);  // ordered: member order as the contract lists it

    // A forged Host header cannot put markup or another address into the icons: it is refused.
    auto r = http().Post("/MoreGames", {{"Host", "evil.example/<script>"}}, form.dump(),
                         "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    // X-Forwarded-Proto counts only from a trusted load balancer; this server trusts none.
    r = http().Post("/MoreGames", {{"X-Forwarded-Proto", "https"}}, form.dump(),
                    "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(Json::parse(r->body)["data"][0]["icon"], "http://" + host + "/icons/alpha.png");

    // The token is missing, wrong, then of the wrong type. A number must also end in 401, not in
    // the 400 that other fields of a wrong type get.
    for (const Json& bad : {Json{{"keyword", "mirel"}}, Json{{"keyword", "mirel"}, {"token", "x"}},
                            Json{{"keyword", "mirel"}, {"token", 42}}}) {
        post(http(), "/MoreGames", bad, &status);
        EXPECT_EQ(status, 401) << bad.dump();
    }
}

// Where the catalogue's own icons point behind a trusted load balancer: the host the client
// asked for, with the scheme it used as the balancer says (X-Forwarded-Proto, its right-most
// entry), else http.
class IconAddresses : public SqliteServerTest {
protected:
    // The test's own connection comes from loopback, so trusting that address makes the test play
    // the load balancer.
    void configure(ServerOptions& o) override { o.trustedProxies = {"127.0.0.1"}; }
    // The first icon of the catalogue and of the more-games page, asked with these header lines.
    std::pair<std::string, std::string> icons(const std::string& headers) {
        const std::string form = Json{{"keyword", "mirel"}, {"token", kToken}}.dump();
        // A raw connection sends Host and repeated X-Forwarded-Proto lines exactly as the cases
        // spell them. Both requests share it, so the first reply is read in full before the second
        // request goes out.
        RawConnection c(port());
        c.send("POST /MoreGames HTTP/1.1\r\n" + headers +
               "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
        const auto reply = c.read();
        // Parsing without exceptions turns a reply that is not JSON into a value that is no
        // object. The function then returns the reply's head, so a refusal is readable in the
        // failed comparison.
        const Json j = Json::parse(reply.body, nullptr, false);
        c.send("GET /PreMoreGames?keyword=mirel&token=" + kToken + " HTTP/1.1\r\n" + headers +
               "\r\n");
        const std::string page = c.read().body;
        // The searched text is 10 characters long, hence the + 10 below. If it is found at 100,
        // the address starts at 110, and with the closing quote at 150 its length is 150 - 100 -
        // 10 = 40.
        const auto src = page.find("<img src=\"");
        return {j.is_object() ? j["data"][0]["icon"].get<std::string>() : reply.head,
                src == std::string::npos
                    ? page
                    : page.substr(src + 10, page.find('"', src + 10) - src - 10)};
    }
};

TEST_F(IconAddresses, TakeTheSchemeTheLoadBalancerSawAndTheHostAsked) {
    // Each case pairs the header lines with the origin they must give. The scheme is matched in
    // any letter case, a port in Host is kept even when it is the scheme's default, and a value
    // other than http or https, such as javascript, falls back to http.
    const std::pair<const char*, const char*> cases[] = {
        {"Host: games.example\r\n", "http://games.example"},
        {"Host: games.example\r\nX-Forwarded-Proto: https\r\n", "https://games.example"},
        {"Host: [::1]:8420\r\nX-Forwarded-Proto: HTTPS\r\n", "https://[::1]:8420"},
        {"Host: g.example:443\r\nX-Forwarded-Proto: http, https\r\n", "https://g.example:443"},
        // The balancer's own line comes last.
        {"Host: g.example\r\nX-Forwarded-Proto: https\r\nX-Forwarded-Proto: http\r\n",
         "http://g.example"},
        {"Host: g.example\r\nX-Forwarded-Proto: javascript\r\n", "http://g.example"},
    };
    for (const auto& [headers, origin] : cases) {
        const auto [catalogue, page] = icons(headers);
        EXPECT_EQ(catalogue, std::string(origin) + "/icons/alpha.png") << headers;
        EXPECT_EQ(page, std::string(origin) + "/icons/alpha.png") << headers;
    }
}

// --public-url names where clients reach the server, whatever a request's Host or a balancer
// says; it must be an http or https address of a host, with a path at most.
class PublicUrl : public IconAddresses {
protected:
    void configure(ServerOptions& o) override {
        // Keeps loopback trusted, so the test shows the public URL winning even over a balancer
        // that would otherwise be believed.
        IconAddresses::configure(o);
        // The trailing slash is deliberate input: the expected addresses have a single slash
        // between mirel and icons.
        o.publicUrl = "https://games.example/mirel/";
    }
};

TEST_F(PublicUrl, MakesTheIconsAbsoluteAndIsCheckedAtStart) {
    const auto [catalogue, page] = icons("Host: 10.1.2.3:8420\r\nX-Forwarded-Proto: http\r\n");
    EXPECT_EQ(catalogue, "https://games.example/mirel/icons/alpha.png");
    EXPECT_EQ(page, "https://games.example/mirel/icons/alpha.png");

    // In order: no scheme, a wrong scheme, no host twice, a space in the host, markup in the path,
    // a user name, and port zero.
    for (const char* bad : {"games.example", "ftp://games.example", "https://", "https:///x",
                            "https://a b", "https://x/<script>", "https://u@x", "http://x:0"}) {
        // Starting from the options of the server already running leaves the public URL as the
        // only difference. Looking for the option's name in the error then confirms that it caused
        // the refusal.
        ServerOptions o = server_->options();
        o.publicUrl = bad;
        std::string error;
        EXPECT_FALSE(MirelServer::create(o, &error)) << bad;
        EXPECT_NE(error.find("--public-url"), std::string::npos) << bad;
    }
}

TEST_P(Catalogue, TapsAndFeedbackAreStoredAndBadOnesAreNot) {
    int status = 0;
    // This tap and the feedback below are the accepted forms. Each bad copy further down changes
    // one field, so a refusal can be laid to that field.
    const Json tap{{"keyword", "alpha"},
                   {"gameName", "mirel"},
                   {"device_type", 11},
                   {"organization", "vk"},
                   {"token", kToken}};
    EXPECT_EQ(post(http(), "/TrackMGOG", tap, &status), R"({"error":false})");
    EXPECT_EQ(status, 200);
    // Four thousand characters of two bytes each are within the limit of characters.
    const std::string longest = [] {
        std::string s;
        for (int i = 0; i < 4000; ++i) s += "\xc3\xa9";
        return s;
    }();
    const Json feedback{{"email", "a@b.example"},
                        {"subject", "Hi"},
                        {"message", longest},
                        {"token", kToken},
                        {"game_name", "mirel"}};
    EXPECT_EQ(post(http(), "/gamefeedback", feedback, &status), R"({"error":false})");
    EXPECT_EQ(status, 200);

    struct Case {
        const char* path;
        Json body;
        int status;
    };
    Json noToken = tap;
    noToken.erase("token");
    Json wrongToken = feedback;
    wrongToken["token"] = std::string(32, 'x');
    Json tooLong = feedback;
    // One character over the limit, and in the subject, which shows that the limit is not for the
    // message alone.
    tooLong["subject"] = std::string(4001, 's');
    Json noMessage = feedback;
    noMessage.erase("message");
    Json numericEmail = feedback;
    numericEmail["email"] = 5;
    Json noKeyword = tap;
    noKeyword.erase("keyword");
    Json textDevice = tap;
    textDevice["device_type"] = "11";
    // A missing or wrong token gives 401; a field that is missing, too long or of the wrong type
    // gives 400.
    const std::vector<Case> cases = {
        {"/TrackMGOG", noToken, 401},         {"/gamefeedback", wrongToken, 401},
        {"/gamefeedback", tooLong, 400},      {"/gamefeedback", noMessage, 400},
        {"/gamefeedback", numericEmail, 400}, {"/TrackMGOG", noKeyword, 400},
        {"/TrackMGOG", textDevice, 400}};
    for (const auto& c : cases) {
        post(http(), c.path, c.body, &status);
        // The body is cut to 200 characters because the one with the long subject would flood the
        // failure message.
        EXPECT_EQ(status, c.status) << c.path << " " << c.body.dump().substr(0, 200);
    }
    // Broken JSON has to be sent as plain text, since a Json value cannot hold it.
    auto r = http().Post("/gamefeedback", "{\"email\":", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);

    // Counted after all the refusals, so a bad request that was stored despite its error status
    // would show here. Taps are grouped by the game tapped (keyword), not by the game the tap came
    // from (gameName).
    EXPECT_EQ(store().tapCount(), 1);
    EXPECT_EQ(store().tapsByKeyword(),
              (std::vector<std::pair<std::string, std::int64_t>>{{"alpha", 1}}));
    EXPECT_EQ(store().feedbackCount(), 1);
}

TEST_P(Catalogue, PagesAndIconsAreServedFromTheirFoldersOnly) {
    struct Served {
        std::string path;
        const char* type;
        std::string body;
    };
    // The query after /rules/mirel takes no part in finding the page. The icon's body starts with
    // a byte that is not text, and the exact comparison below shows it arrives unchanged.
    const std::vector<Served> served = {
        {"/rules/mirel?det=11", "text/html; charset=utf-8", "<html>rules of mirel</html>"},
        {"/home/privacy", "text/html; charset=utf-8", "<html>privacy</html>"},
        {"/icons/alpha.png", "image/png", "\x89PNG fixture"}};
    for (const auto& s : served) {
        auto r = http().Get(s.path.c_str());
        ASSERT_TRUE(r) << s.path;
        EXPECT_EQ(r->status, 200) << s.path;
        EXPECT_EQ(r->get_header_value("Content-Type"), s.type) << s.path;
        EXPECT_EQ(r->body, s.body) << s.path;
    }
    // Encoded dots and slashes turn into ../ only once the path is decoded, so a check on the raw
    // path would miss them. The other paths cover an empty name, a name that already has its
    // extension, a zero byte, a wrong extension, and beta, which is in the catalogue but has its
    // icon on another host.
    for (const char* path :
         {"/rules/missing", "/rules/..%2fsecret", "/rules/%2e%2e", "/rules/%2e%2e%2fsecret",
          "/rules/..%2F..%2Fsecret", "/rules/", "/rules/mirel.html", "/rules/a%00b",
          "/icons/..%2fsecret.png", "/icons/%2e%2e.png", "/icons/alpha.txt", "/icons/.png",
          "/icons/beta.png", "/nowhere/at/all"}) {
        auto r = http().Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(r->body.find("outside"), std::string::npos) << path;
    }

    // A page opened with GET has no body, so the token travels in the query; a wrong one gets the
    // same 401 as the JSON call.
    auto page = http().Get(
        ("/PreMoreGames?keyword=mirel&device_type=11&organization=vk&token=" + kToken).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<a href=\"https://s.example/?id=com.vk.beta\">"), std::string::npos);
    EXPECT_NE(page->body.find("Alpha &lt;&amp;&gt; Games"), std::string::npos);  // escaped
    EXPECT_EQ(page->body.find(">Mirel<"), std::string::npos);  // own game left out
    auto refused = http().Get("/PreMoreGames?keyword=mirel&token=wrong");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
}

TEST_P(Catalogue, UpdateCheckAnswersTheReleaseFileOr404) {
    auto r = http().Get("/app/latest?os=Linux");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, R"({"version":"2.3.4","url":"https://mirel.example/dl"})");
    // The file goes away while the server runs, and the very next request must notice, so an
    // answer remembered from the first request would fail here.
    fs::remove(dir_ / "release.json");
    r = http().Get("/app/latest?os=Linux");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

// Reads the width and height from a PNG's header.
// The rules and privacy pages come in the language asked for (the game's "lang", else a
// browser's Accept-Language) when a copy in it ships, in English otherwise; a language that is
// not a plain code never names a file.
TEST_P(Catalogue, PagesComeInTheAskedLanguageWhenOneShips) {
    writeFile(dir_ / "pages" / "rules" / "mirel.ru.html", "<html>правила</html>");
    writeFile(dir_ / "pages" / "rules" / "mirel.pt_BR.html", "<html>regras</html>");
    writeFile(dir_ / "pages" / "privacy.de.html", "<html>Datenschutz</html>");
    // This file has the same name pattern as a translated copy. It would be served for lang=secret
    // if the value were put into the file name without checking that it is a language code.
    writeFile(dir_ / "pages" / "rules" / "mirel.secret.html", "not a language");
    struct Case {
        std::string path, acceptLanguage, body, language;
    };
    // An empty language means English was served. An explicit lang settles the matter: lang=en
    // with a Russian browser stays English. In de-DE,ru;q=0.8 German has no copy, so Russian is
    // next. pt-br finds pt_BR despite its case and hyphen, but pt-PT and plain pt do not settle
    // for the Brazilian copy.
    const Case cases[] = {
        {"/rules/mirel?det=11&lang=ru", "", "<html>правила</html>", "ru"},
        {"/rules/mirel?lang=pt_BR", "", "<html>regras</html>", "pt_BR"},
        {"/rules/mirel?lang=de", "", "<html>rules of mirel</html>", ""},    // no German copy
        {"/rules/mirel?lang=en", "ru", "<html>rules of mirel</html>", ""},  // English asked for
        {"/rules/mirel", "de-DE,ru;q=0.8", "<html>правила</html>", "ru"},   // the first with a copy
        {"/rules/mirel", "pt-br", "<html>regras</html>", "pt_BR"},
        {"/rules/mirel", "pt-PT, pt", "<html>rules of mirel</html>", ""},
        {"/rules/mirel?lang=secret", "", "<html>rules of mirel</html>", ""},
        {"/rules/mirel?lang=..%2F..%2Fsecret", "../secret", "<html>rules of mirel</html>", ""},
        {"/home/privacy?lang=de", "", "<html>Datenschutz</html>", "de"},
        {"/home/privacy", "fr-CH, de;q=0.5", "<html>Datenschutz</html>", "de"},
        {"/home/privacy?lang=ru", "", "<html>privacy</html>", ""},
    };
    for (const Case& c : cases) {
        httplib::Headers headers;
        if (!c.acceptLanguage.empty()) headers.emplace("Accept-Language", c.acceptLanguage);
        auto r = http().Get(c.path.c_str(), headers);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path << " " << c.acceptLanguage;
        EXPECT_EQ(r->body, c.body) << c.path << " " << c.acceptLanguage;
        // An absent header reads as an empty string, so the English cases require that no
        // Content-Language is named.
        EXPECT_EQ(r->get_header_value("Content-Language"), c.language)
            << c.path << " " << c.acceptLanguage;
    }
    // The fallback to English needs an English page; a page that exists in no language is still a
    // 404.
    auto missing = http().Get("/rules/nothing?lang=ru");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

// Returns {0, 0} for a file that is missing, shorter than 24 bytes or not a PNG, which no real
// image size equals. A PNG opens with an 8-byte signature, then the IHDR chunk's length and type
// at 4 bytes each, so the width lies at offset 16 and the height at 20.
std::pair<int, int> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Unsigned, so that a byte above 127 does not turn negative when it is shifted and combined.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), 24);
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    // PNG stores numbers with the highest byte first: 00 00 01 00 gives 1 << 8, which is 256.
    auto be = [&](int o) { return (h[o] << 24) | (h[o + 1] << 16) | (h[o + 2] << 8) | h[o + 3]; };
    return {be(16), be(20)};
}

TEST(ShippedConfiguration, CatalogueEntriesHaveStoreLinksAndGeneratedIconsAndReleaseIsThisVersion) {
    std::string error;
    const fs::path config = fs::path(MIREL_SOURCE_DIR) / "config";
    auto catalogue = loadCatalogue(config / "catalogue.json", &error);
    ASSERT_TRUE(catalogue) << error;
    // These values are pinned to the shipped catalogue.json, so tuning it means changing them here
    // too.
    EXPECT_EQ((*catalogue)["dxProb"], 60);
    EXPECT_EQ((*catalogue)["winningProb"], 50);
    EXPECT_EQ((*catalogue)["compulsoryProb"], 80);
    EXPECT_EQ((*catalogue)["FRONTEND_LOG"], 0);
    // A lower bound lets the catalogue grow, and keeps the loop below from passing on an empty
    // list.
    EXPECT_GE((*catalogue)["data"].size(), 6u);
    for (const auto& e : (*catalogue)["data"]) {
        // Icon path, store link and image file all derive from the keyword, so renaming a game
        // means changing all of them together. The image is looked up in the build directory, not
        // among the sources, so the build must have put it there first.
        const std::string kw = e["keyword"];
        EXPECT_EQ(e["icon"], "/icons/" + kw + ".png");
        EXPECT_EQ(e["link"], "https://mirel.example/store/details?id=com.vk." + kw);
        EXPECT_EQ(pngSize(fs::path(MIREL_BUILD_DIR) / "assets" / "MoreGames" / (kw + ".png")),
                  std::make_pair(256, 256))
            << kw;
    }
    std::ifstream in(config / "release.json");
    const Json release = Json::parse(in);
    // Ties release.json to the version compiled in: raising one without the other fails here.
    EXPECT_EQ(release["version"], MIREL_VERSION);
    EXPECT_EQ(release["url"], "https://mirel.example/download");
}

TEST(AccessToken, ComesFromTheEnvironmentThenTheUserFileElseANewPrivateFile) {
    const fs::path dir =
        fs::temp_directory_path() / ("mirel-token-test-" + std::to_string(::getpid()));
    // The process id keeps runs at the same time apart. Clearing first matters because a failed
    // ASSERT below returns before the final clean-up, and a later process may get the same id.
    fs::remove_all(dir);
    // Neither dir nor its mirel folder exists yet, so creating the token must also create the
    // folders above it.
    const fs::path file = dir / "mirel" / "token";
    std::string error;
    // The blank in front and the line break behind are trimmed, as a variable filled from a file
    // often has them.
    EXPECT_EQ(loadOrCreateToken(std::string(" envtoken0123456789abcdefghijklmn\n"), file, &error),
              "envtoken0123456789abcdefghijklmn");
    EXPECT_FALSE(fs::exists(file));  // the environment's token writes nothing

    auto made = loadOrCreateToken(std::string(""), file, &error);  // empty counts as unset
    ASSERT_TRUE(made) << error;
    EXPECT_TRUE(isWellFormedToken(*made));
    // Exactly read and write for the owner: any right for the group or others fails the
    // comparison.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(loadOrCreateToken(std::nullopt, file, &error), made);  // kept from then on

    // Only the first line counts, without its surrounding blanks, so a file edited by hand still
    // works.
    writeFile(file, "  filetoken123456789abcdefghijklm  \nsecond line\n");
    EXPECT_EQ(loadOrCreateToken(std::nullopt, file, &error), "filetoken123456789abcdefghijklm");
    fs::remove_all(dir);
}

// Runs every TEST_P of Catalogue once on each store, so a new one is covered on both without
// further work. The icon address and public URL tests are TEST_F on the SQLite fixture and are not
// repeated.
INSTANTIATE_TEST_SUITE_P(Stores, Catalogue,
                         ::testing::Values(StoreKind::SQLite, StoreKind::PostgreSQL), storeName);

}  // namespace
}  // namespace mirel::server::testing
