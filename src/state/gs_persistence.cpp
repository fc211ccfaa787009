// GS: loading and saving the profile, statistics and settings, in the order the parts' keys have
// always been written; the start-up counters.
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/prefs_store.h"
#include "state/gs.h"

using namespace platform;

void GS::LoadData() {
    PrefsStore& store = prefs();
    // 1. The older stored form, once.
    if (store.hasKey("myProfile")) {
        if (profile_.takeOlderForm(store.getString("myProfile"))) {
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
    profile_.load();
    // 3 and 4 count from what the store holds. A store that could not be read holds nothing to
    // count from: a fresh install counted there would be counted again at every start.
    if (store.isPersistent())
        profile_.CountLaunch();
    else
        logWarn(
            "GS: the preference store could not be read; no first, repeated or daily launch "
            "is counted");
    // 5. The catalogue and the remote advert percentages.
    GetMoreGamesFromServer();
}

void GS::SaveData() {
    settings_.save(prefs());
    profile_.SavePlayerInfo();
    profile_.SaveStatistics();
}

void GS::onApplicationPause(bool paused) {
    // Going to the background outside the first screen writes everything back.
    if (!paused) return;
    Engine* e = object().engine();
    // With no engine to ask, the screen is unknown and the data is saved.
    if (e && e->currentScreen() == kSplashScreen) return;
    SaveData();
}

// Has no screen test, so quitting on the first screen saves as well.
void GS::onApplicationQuit() { SaveData(); }
