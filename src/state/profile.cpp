// Profile: the player's record, statistics and start-up counters in the preference store; the
// keys' one place of change.
#include "state/profile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <string_view>

#include "engine/card.h"
#include "engine/house_rules.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/resources.h"
#include "platform/media/text.h"
#include "state/date_text.h"

using namespace platform;

namespace {

// Decimal text to a signed 64-bit integer; anything else is 0.
int64_t parseChips(const std::string& text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a number: "12x", " 5", "+5", an empty text and a value too large for
    // 64 bits all give 0.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
    return v;
}

// A key count below zero is nothing the game ever stores: a damaged value, read as none.
int64_t notBelowZero(const char* key, int64_t keys) {
    if (keys >= 0) return keys;
    logWarn("GS: the stored {} ({}) is below zero, a damaged value; it is read as 0", key, keys);
    return 0;
}

// Takes a number or a number written as text. A missing key or another kind of value, a fraction
// included, gives `def`; a text that is not a whole number gives 0 instead, through parseChips.
int64_t jsonInt64(const Json& o, const char* key, int64_t def) {
    if (!o.is_object() || !o.contains(key)) return def;
    const Json& v = o[key];
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_string()) return parseChips(v.get<std::string>());
    return def;
}

std::string jsonText(const Json& o, const char* key, const std::string& def) {
    if (!o.is_object() || !o.contains(key) || !o[key].is_string()) return def;
    return o[key].get<std::string>();
}

PlayerInfo playerFromJson(const Json& o) {
    // The new record's own defaults stand in for whatever the JSON lacks.
    PlayerInfo p;
    p.userId = int32_t(jsonInt64(o, "userId", p.userId));
    p.username = jsonText(o, "username", p.username);
    p.profileUrl = jsonText(o, "profileUrl", p.profileUrl);
    p.chip = jsonInt64(o, "chip", p.chip);
    p.highestChip = jsonInt64(o, "highestChip", p.highestChip);
    return p;
}

}  // namespace

// Makes a new PlayerInfo, so a pointer taken from me() before this call still refers to the old
// record. The count is also kept for LoadPlayerInfo, which hands it out when the store has no
// "chip"; call this before load() if it is to apply there. The picture, its lock and the launch
// counters are not touched.
void Profile::reset(int64_t initialKeys) {
    initialKeys_ = initialKeys;
    data_ = PlayersData();
    data_.myInfo->chip = initialKeys;
}

int64_t Profile::addKeys(int64_t n, std::string_view why) {
    const int64_t before = data_.myInfo->chip;
    int64_t after = 0;
    // On overflow `after` holds a wrapped value, so it is replaced by the limit on the side n was
    // pushing towards.
    if (__builtin_add_overflow(before, n, &after))
        after = n > 0 ? std::numeric_limits<int64_t>::max() : 0;
    // Spending more than there is empties the count: with 30 keys and n = -50, -20 is raised to 0
    // and the change returned is -30, not -50.
    after = std::max<int64_t>(0, after);
    data_.myInfo->chip = after;
    if (after - before == n)
        logInfo("keys: {:+} ({}); {} now", n, why, after);
    else
        logInfo("keys: {:+} asked, {:+} made ({}); {} now", n, after - before, why, after);
    SavePlayerInfo();
    return after - before;
}

void Profile::setUsername(std::string name) {
    data_.myInfo->username = std::move(name);
}

// Only the record is saved here; the picture file itself is not written. preparePaths must have
// run, or profileUrl would be set to an empty path.
void Profile::setPicture(std::shared_ptr<Sprite> picture) {
    picture_ = std::move(picture);
    data_.myInfo->profileUrl = picturePath_;
    SavePlayerInfo();
}

// Must come before loadPicture and setPicture, which use the path and the default picture set
// here.
void Profile::preparePaths() {
    picturePath_ = (Paths::persistentDataPath() / "profilepic.png").string();
    defaultPicture_ = resources().sprite("UI/default_profile");
}

void Profile::loadPicture() {
    // The user's picture file: the default picture on a fresh install.
    std::error_code ec;
    // With an error code passed in, exists() returns false instead of throwing when the check
    // itself fails. The default picture may also be null or have no image, and then nothing is
    // written.
    if (!std::filesystem::exists(picturePath_, ec) && defaultPicture_ && defaultPicture_->image) {
        std::string err;
        if (!defaultPicture_->image->savePng(picturePath_, &err))
            logWarn("GS: cannot write the profile picture: {}", err);
    }
    data_.myInfo->profileUrl = picturePath_;
    std::string err;
    if (auto img = Image::load(picturePath_, &err)) {
        picture_ = Sprite::make(img, "profilepic");
    } else {
        // A picture file that cannot be read leaves the default picture on show; the file stays.
        logWarn("GS: cannot read the profile picture ({}); showing the default", err);
        picture_ = defaultPicture_;
    }
}

// Raises the total, the level's count and the rule set's count together. LoadStatistics works out
// missing counts by subtracting one from another, so they must stay in step. Nothing is stored
// until SaveStatistics runs.
void Profile::countGame(RobotLevel level, const std::string& rules) {
    Statistics& s = data_.statistics;
    s.soloGamePlay += 1;
    s.played(level) += 1;
    s.byRules[rules].played += 1;
}

// Touches only the won side, so a game that was won needs countGame as well.
void Profile::countWin(RobotLevel level, const std::string& rules) {
    Statistics& s = data_.statistics;
    s.soloGameWon += 1;
    s.won(level) += 1;
    s.byRules[rules].won += 1;
}

// Moves the pointers in, so the robots' records stay where they are and other holders still see
// the same ones. A second call adds to the roster and does not replace it.
void Profile::appendRobots(std::vector<std::shared_ptr<PlayerInfo>> robots) {
    for (auto& r : robots) data_.RoboPlayerDetails.push_back(std::move(r));
}

// Only the order of the pointers changes; a seat that already holds a robot's record keeps it.
void Profile::shuffleRobots() {
    ::Shuffle(data_.RoboPlayerDetails);
}

// Uses up to four characters of the device id; a shorter id is used whole, so "ab" gives
// "Guest-ab".
std::string Profile::guestName() const {
    std::string id = deviceId();
    return "Guest-" + id.substr(0, std::min<size_t>(4, id.size()));
}

// Everything is built in `migrated` and moved over data_ at the end, so a text that is refused
// leaves the current record as it was. The result is in memory only; the separate keys are written
// by the two save methods.
bool Profile::takeOlderForm(const std::string& text) {
    auto j = parseJson(text);
    if (!j || !j->is_object()) return false;
    PlayersData migrated;
    *migrated.myInfo = playerFromJson((*j)["myInfo"]);
    // If this is not an object, jsonInt64 returns its default and each counter starts at 0.
    const Json& st = (*j)["statistics"];
    migrated.statistics.soloGamePlay = int32_t(jsonInt64(st, "soloGamePlay", 0));
    migrated.statistics.soloGameWon = int32_t(jsonInt64(st, "soloGameWon", 0));
    migrated.statistics.soloGameNil = int32_t(jsonInt64(st, "soloGameNil", 0));
    migrated.statistics.soloGameNilSuccess = int32_t(jsonInt64(st, "soloGameNilSuccess", 0));
    // That form knew one kind of robot: the Classic one.
    migrated.statistics.classicGamePlay = migrated.statistics.soloGamePlay;
    migrated.statistics.classicGameWon = migrated.statistics.soloGameWon;
    if (j->contains("RoboPlayerDetails") && (*j)["RoboPlayerDetails"].is_array())
        for (const Json& r : (*j)["RoboPlayerDetails"])
            migrated.RoboPlayerDetails.push_back(std::make_shared<PlayerInfo>(playerFromJson(r)));
    data_ = std::move(migrated);
    return true;
}

// Replaces the PlayerInfo object itself, so anything that must share the record has to take me()
// after this. The roster stays as it is.
void Profile::load() {
    data_.myInfo = std::make_shared<PlayerInfo>(LoadPlayerInfo());
    data_.statistics = LoadStatistics();
}

// Meant to run once per start: a second call would find isNew already 0 and add the same player as
// a repeat user. A first start collects no_of_first_time_users, signup and dau.
void Profile::CountLaunch() {
    PrefsStore& store = prefs();
    // New or returning user.
    if (store.getInt("isNew", 1) == 1) {
        store.setInt("isNew", 0);
        launchCounters_.push_back("no_of_first_time_users");
        launchCounters_.push_back("signup");
    } else {
        launchCounters_.push_back("no_of_repeat_users");
    }
    // The daily counter, against the date of the very first launch.
    LocalDateTime now = localDateTimeNow();
    std::string launch = store.getString("LaunchDate", "");
    if (!launch.empty()) {
        // A text that cannot be read counts as the earliest date, so it always counts a day.
        auto first = ParseLocalDateTime(launch);
        if (!first || CalendarDaysBetween(*first, now) >= 1) launchCounters_.push_back("dau");
    } else {
        launchCounters_.push_back("dau");
        store.setString("LaunchDate", FormatLocalDateTime(now));
        // On a first start this also writes out the isNew change made above.
        store.save();
    }
}

void Profile::SavePlayerInfo() const {
    PrefsStore& store = prefs();
    const PlayerInfo& me = *data_.myInfo;
    store.setString("version", appVersion());
    store.setInt("userId", me.userId);
    store.setString("username", me.username);
    store.setString("profileUrl", me.profileUrl);
    // Key counts go in as decimal text, which parseChips reads back over the full 64-bit range.
    store.setString("chip", std::to_string(me.chip));
    store.setString("highestChip", std::to_string(me.highestChip));
    store.save();
}

void Profile::SaveStatistics() const {
    PrefsStore& store = prefs();
    const Statistics& s = data_.statistics;
    store.setInt("soloGamePlay", s.soloGamePlay);
    store.setInt("soloGameWon", s.soloGameWon);
    store.setInt("soloGameNil", s.soloGameNil);
    store.setInt("soloGameNilSuccess", s.soloGameNilSuccess);
    store.setInt("classicGamePlay", s.classicGamePlay);
    store.setInt("classicGameWon", s.classicGameWon);
    store.setInt("strongGamePlay", s.strongGamePlay);
    store.setInt("strongGameWon", s.strongGameWon);
    // LoadStatistics builds the same two key names from rulesCode, so the prefixes must match
    // there.
    for (const auto& [code, n] : s.byRules) {
        store.setInt("rulesGamePlay." + code, n.played);
        store.setInt("rulesGameWon." + code, n.won);
    }
    store.save();
}

PlayerInfo Profile::LoadPlayerInfo() const {
    PrefsStore& store = prefs();
    std::string guest = guestName();
    logInfo("playerName: " + guest);
    PlayerInfo p;
    p.userId = store.getInt("userId", 0);
    p.username = store.getString("username", guest);
    // The limit counts characters while the sizes compared are bytes; the comparison only tells
    // whether something was cut off. The warning comes before the name is replaced because it
    // reports the old size.
    if (std::string_view kept = firstCharacters(p.username, kUsernameCharacters);
        kept.size() < p.username.size()) {
        logWarn(
            "GS: the stored name is longer than a name can be ({} bytes); its first {} "
            "characters are kept",
            p.username.size(), kUsernameCharacters);
        p.username = std::string(kept);
        store.setString("username", p.username);  // the next save puts the name right
    }
    p.profileUrl = store.getString("profileUrl", "");
    // The starting keys are a fresh install's: a store that could not be read may hold any
    // count, and handing out keys at every start over it would be a way to get them for free.
    std::string initial = std::to_string(store.isPersistent() ? initialKeys_ : 0);
    if (!store.isPersistent())
        logWarn("GS: the preference store could not be read; no starting keys");
    // The starting count applies only when the key is absent: with 50 starting keys, no "chip"
    // gives 50, "12x" gives 0, and "-5" gives 0 with a warning.
    p.chip = notBelowZero("chip", parseChips(store.getString("chip", initial)));
    p.highestChip =
        notBelowZero("highestChip", parseChips(store.getString("highestChip", initial)));
    return p;
}

Statistics Profile::LoadStatistics() const {
    PrefsStore& store = prefs();
    Statistics s;
    s.soloGamePlay = store.getInt("soloGamePlay", 0);
    s.soloGameWon = store.getInt("soloGameWon", 0);
    s.soloGameNil = store.getInt("soloGameNil", 0);
    s.soloGameNilSuccess = store.getInt("soloGameNilSuccess", 0);
    // Games counted before the levels existed were all played against Classic robots.
    s.strongGamePlay = store.getInt("strongGamePlay", 0);
    s.strongGameWon = store.getInt("strongGameWon", 0);
    // The totals and the Strong counts are read first because this default is their difference: 12
    // games in all, 4 of them Strong and no Classic key, gives 8. A stored Classic count wins over
    // the difference, and max keeps the difference from going below zero.
    s.classicGamePlay =
        store.getInt("classicGamePlay", std::max(0, s.soloGamePlay - s.strongGamePlay));
    s.classicGameWon = store.getInt("classicGameWon", std::max(0, s.soloGameWon - s.strongGameWon));
    // Per house rules; the games not counted under any rule set are standard ones (played before
    // there were house rules).
    int32_t played = 0, won = 0;
    for (const Rules& r : everyRuleSet()) {
        const std::string code = rulesCode(r);
        // The default rule set is left for last, since its fallback needs the sums of all the
        // others.
        if (r.isDefault() || !store.hasKey("rulesGamePlay." + code)) continue;
        Statistics::Count n{std::max(0, store.getInt("rulesGamePlay." + code, 0)),
                            std::max(0, store.getInt("rulesGameWon." + code, 0))};
        played += n.played;
        won += n.won;
        s.byRules[code] = n;
    }
    const std::string standard = rulesCode(Rules{});
    // With 20 games in all and 8 counted under other rules, a store without the standard key gives
    // 12. Once SaveStatistics has written that key, the stored count is used instead.
    s.byRules[standard] = {
        store.getInt("rulesGamePlay." + standard, std::max(0, s.soloGamePlay - played)),
        store.getInt("rulesGameWon." + standard, std::max(0, s.soloGameWon - won))};
    return s;
}
