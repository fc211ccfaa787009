// GS: the profile, statistics and settings in the preference store; the start-up counters.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "platform/desktop/platform_info.h"
#include "platform/media/text.h"
#include "state/date_text.h"
#include "state/gs.h"

using namespace platform;

namespace {

// Decimal text to a signed 64-bit integer; anything else is 0.
int64_t parseChips(const std::string& text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
    return v;
}

// A key count below zero is nothing the game ever stores: a damaged value, read as none.
int64_t notBelowZero(const char* key, int64_t keys) {
    if (keys >= 0) return keys;
    logWarn("GS: the stored {} ({}) is below zero, a damaged value; it is read as 0", key, keys);
    return 0;
}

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
    PlayerInfo p;
    p.userId = int32_t(jsonInt64(o, "userId", p.userId));
    p.username = jsonText(o, "username", p.username);
    p.profileUrl = jsonText(o, "profileUrl", p.profileUrl);
    p.chip = jsonInt64(o, "chip", p.chip);
    p.highestChip = jsonInt64(o, "highestChip", p.highestChip);
    return p;
}

}  // namespace

std::string GS::guestName() const {
    std::string id = deviceId();
    return "Guest-" + id.substr(0, std::min<size_t>(4, id.size()));
}

void GS::LoadData() {
    PrefsStore& store = prefs();
    // 1. The older stored form, once.
    if (store.hasKey("myProfile")) {
        auto j = parseJson(store.getString("myProfile"));
        if (j && j->is_object()) {
            PlayersData migrated;
            *migrated.myInfo = playerFromJson((*j)["myInfo"]);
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
            myProfile = std::move(migrated);
            SaveData();
            logInfo("GS: migrated the older stored profile");
        } else {
            // Unreadable: the separate keys (or the defaults) stand; the text is not used again.
            logWarn("GS: the older stored profile is not readable JSON; using the separate keys");
        }
        store.deleteKey("myProfile");
        store.save();
    }
    // 2. Profile and statistics.
    myProfile.myInfo = std::make_shared<PlayerInfo>(LoadPlayerInfo());
    myProfile.statistics = LoadStatistics();
    // 3 and 4 count from what the store holds. A store that could not be read holds nothing to
    // count from: a fresh install counted there would be counted again at every start.
    if (store.isPersistent())
        CountLaunch();
    else
        logWarn(
            "GS: the preference store could not be read; no first, repeated or daily launch "
            "is counted");
    // 5. The catalogue and the remote advert percentages.
    GetMoreGamesFromServer();
}

void GS::CountLaunch() {
    PrefsStore& store = prefs();
    // 3. New or returning user.
    if (store.getInt("isNew", 1) == 1) {
        store.setInt("isNew", 0);
        liststr.push_back("no_of_first_time_users");
        liststr.push_back("signup");
    } else {
        liststr.push_back("no_of_repeat_users");
    }
    // 4. The daily counter, against the date of the very first launch.
    LocalDateTime now = localDateTimeNow();
    std::string launch = store.getString("LaunchDate", "");
    if (!launch.empty()) {
        // A text that cannot be read counts as the earliest date, so it always counts a day.
        auto first = ParseLocalDateTime(launch);
        if (!first || CalendarDaysBetween(*first, now) >= 1) liststr.push_back("dau");
    } else {
        liststr.push_back("dau");
        store.setString("LaunchDate", FormatLocalDateTime(now));
        store.save();
    }
}

void GS::SaveData() {
    PrefsStore& store = prefs();
    store.setInt("music", isMusic ? 1 : 0);
    store.setInt("haptic", isHaptic ? 1 : 0);
    store.setInt("vibrate", isVibrateOn ? 1 : 0);
    store.setInt("sound", isSoundOn ? 1 : 0);
    store.setInt("robotLevel", robotLevel == RobotLevel::Strong ? 1 : 0);
    store.setInt("rulePassingOn", houseRules.passingOn ? 1 : 0);
    store.setInt("ruleEveryoneAdds", houseRules.everyoneAdds ? 1 : 0);
    store.setInt("ruleHandLimit", houseRules.handLimit ? 1 : 0);
    store.setInt("ruleDeck", houseRules.deck);
    store.setInt("fourColourDeck", isFourColourDeck ? 1 : 0);
    store.setInt("largeCards", isLargeCards ? 1 : 0);
    SavePlayerInfo();
    SaveStatistics();
}

void GS::SavePlayerInfo() {
    PrefsStore& store = prefs();
    const PlayerInfo& me = *myProfile.myInfo;
    store.setString("version", appVersion());
    store.setInt("userId", me.userId);
    store.setString("username", me.username);
    store.setString("profileUrl", me.profileUrl);
    store.setString("chip", std::to_string(me.chip));
    store.setString("highestChip", std::to_string(me.highestChip));
    store.save();
}

void GS::SaveStatistics() {
    PrefsStore& store = prefs();
    const Statistics& s = myProfile.statistics;
    store.setInt("soloGamePlay", s.soloGamePlay);
    store.setInt("soloGameWon", s.soloGameWon);
    store.setInt("soloGameNil", s.soloGameNil);
    store.setInt("soloGameNilSuccess", s.soloGameNilSuccess);
    store.setInt("classicGamePlay", s.classicGamePlay);
    store.setInt("classicGameWon", s.classicGameWon);
    store.setInt("strongGamePlay", s.strongGamePlay);
    store.setInt("strongGameWon", s.strongGameWon);
    for (const auto& [code, n] : s.byRules) {
        store.setInt("rulesGamePlay." + code, n.played);
        store.setInt("rulesGameWon." + code, n.won);
    }
    store.save();
}

PlayerInfo GS::LoadPlayerInfo() {
    PrefsStore& store = prefs();
    std::string guest = guestName();
    logInfo("playerName: " + guest);
    PlayerInfo p;
    p.userId = store.getInt("userId", 0);
    p.username = store.getString("username", guest);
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
    std::string initial = std::to_string(store.isPersistent() ? INITIALCHIP : 0);
    if (!store.isPersistent())
        logWarn("GS: the preference store could not be read; no starting keys");
    p.chip = notBelowZero("chip", parseChips(store.getString("chip", initial)));
    p.highestChip =
        notBelowZero("highestChip", parseChips(store.getString("highestChip", initial)));
    return p;
}

Statistics GS::LoadStatistics() {
    PrefsStore& store = prefs();
    Statistics s;
    s.soloGamePlay = store.getInt("soloGamePlay", 0);
    s.soloGameWon = store.getInt("soloGameWon", 0);
    s.soloGameNil = store.getInt("soloGameNil", 0);
    s.soloGameNilSuccess = store.getInt("soloGameNilSuccess", 0);
    // Games counted before the levels existed were all played against Classic robots.
    s.strongGamePlay = store.getInt("strongGamePlay", 0);
    s.strongGameWon = store.getInt("strongGameWon", 0);
    s.classicGamePlay = store.getInt("classicGamePlay", std::max(0, s.soloGamePlay - s.strongGamePlay));
    s.classicGameWon = store.getInt("classicGameWon", std::max(0, s.soloGameWon - s.strongGameWon));
    // Per house rules; the games not counted under any rule set are standard ones (played before
    // there were house rules).
    int32_t played = 0, won = 0;
    for (const Rules& r : everyRuleSet()) {
        const std::string code = rulesCode(r);
        if (r.isDefault() || !store.hasKey("rulesGamePlay." + code)) continue;
        Statistics::Count n{std::max(0, store.getInt("rulesGamePlay." + code, 0)),
                            std::max(0, store.getInt("rulesGameWon." + code, 0))};
        played += n.played;
        won += n.won;
        s.byRules[code] = n;
    }
    const std::string standard = rulesCode(Rules{});
    s.byRules[standard] = {
        store.getInt("rulesGamePlay." + standard, std::max(0, s.soloGamePlay - played)),
        store.getInt("rulesGameWon." + standard, std::max(0, s.soloGameWon - won))};
    return s;
}

void GS::onApplicationPause(bool paused) {
    // Going to the background outside the first screen writes everything back.
    if (!paused) return;
    Engine* e = object().engine();
    if (e && e->currentScreen() == kSplashScreen) return;
    SaveData();
}

void GS::onApplicationQuit() { SaveData(); }
