// The update check and the desktop's update flow (a dialog with the download page).
#include "services/in_app_update_manager.h"

#include <cctype>
#include <vector>

#include "platform/core/i18n.h"
#include "platform/core/log.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/web_request.h"
#include "platform/desktop/games_service.h"
#include "platform/desktop/platform_info.h"
#include "state/gs.h"

using namespace platform;

// The check asks an update service for the latest release, compares its version with the running
// one and, if it is newer and has a web page to download from, offers it in a dialog.
// CheckForUpdate awaits the service's answer and starts StartImmediateUpdate as a second sequence
// when the flow is allowed. ServerUpdateService supplies both halves on the desktop: ReadReply
// judges the HTTP reply, and StartUpdate waits for the user's choice. Results are gathered in
// lastCheck for stateJson.
InAppUpdateManager* InAppUpdateManager::Inst = nullptr;

// These texts go into lastCheck as well as the log, so rewording one changes the state answer.
const char* ToText(UpdateAvailability a) {
    switch (a) {
        case UpdateAvailability::UpdateNotAvailable:
            return "UpdateNotAvailable";
        case UpdateAvailability::UpdateAvailable:
            return "UpdateAvailable";
        case UpdateAvailability::DeveloperTriggeredUpdateInProgress:
            return "DeveloperTriggeredUpdateInProgress";
        default:
            return "Unknown";
    }
}

const char* ToText(AppUpdateErrorCode e) {
    switch (e) {
        case AppUpdateErrorCode::NoError:
            return "NoError";
        case AppUpdateErrorCode::ErrorApiNotAvailable:
            return "ErrorApiNotAvailable";
        case AppUpdateErrorCode::ErrorNoNetwork:
            return "ErrorNoNetwork";
        case AppUpdateErrorCode::ErrorUpdateFailed:
            return "ErrorUpdateFailed";
        default:
            return "ErrorUnknown";
    }
}

std::optional<int> CompareVersions(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& s) -> std::optional<std::vector<unsigned long long>> {
        std::vector<unsigned long long> out;
        size_t i = 0;
        while (true) {
            size_t start = i;
            unsigned long long v = 0;
            // The cast is needed because isdigit is undefined for negative char values.
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                // The tenth digit rejects the text, leading zeros included. A part is therefore at
                // most 999999999 and v cannot overflow.
                if (i - start >= 9) return std::nullopt;  // no part this long is a version number
                v = v * 10 + unsigned(s[i] - '0');
                ++i;
            }
            // No digit was read: this rejects empty text, a leading dot, 1..2, and a trailing dot
            // as in "1.", where the loop starts again at the end of the text.
            if (i == start) return std::nullopt;
            out.push_back(v);
            if (i == s.size()) return out;
            if (s[i] != '.') return std::nullopt;
            ++i;
        }
    };
    auto pa = parts(a), pb = parts(b);
    if (!pa || !pb) return std::nullopt;
    size_t n = std::max(pa->size(), pb->size());
    for (size_t i = 0; i < n; ++i) {
        // The shorter version is padded with zeros: 1.2 equals 1.2.0, and 1.2 against 1.2.1
        // reaches 0 against 1 and gives -1.
        unsigned long long x = i < pa->size() ? (*pa)[i] : 0, y = i < pb->size() ? (*pb)[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// ---------------- the desktop's update service ----------------

ServerUpdateService::ServerUpdateService(std::string base) : base_(std::move(base)) {
    // The request path is appended directly, so the base must end in a slash. The empty test comes
    // first because back() on an empty string is undefined.
    if (base_.empty() || base_.back() != '/') base_ += '/';
}

AppUpdateAnswer ServerUpdateService::ReadReply(const HttpResponse& r,
                                               const std::string& appVersion) {
    AppUpdateAnswer a;
    if (!r.transportOk) {
        a.error = AppUpdateErrorCode::ErrorUnknown;
        return a;
    }
    // Tested ahead of the general check below, so that this case keeps its own code instead of
    // ErrorUnknown.
    if (r.status == 404) {  // the server has no release on offer
        a.error = AppUpdateErrorCode::ErrorApiNotAvailable;
        return a;
    }
    auto j = parseJson(r.body);
    // The order matters: the parse result is tested before it is dereferenced, and contains is
    // asked before indexing, which would add a missing key to a non-const Json. A version text is
    // required, whereas the url may be absent.
    if (!r.success() || !j || !j->is_object() || !j->contains("version") ||
        !(*j)["version"].is_string()) {
        a.error = AppUpdateErrorCode::ErrorUnknown;
        return a;
    }
    AppUpdateInfo info;
    info.version = (*j)["version"].get<std::string>();
    if (j->contains("url") && (*j)["url"].is_string()) info.url = (*j)["url"].get<std::string>();
    // The running version is the left side: 1.4.0 against an offered 1.5.0 gives -1, hence
    // UpdateAvailable, while an equal or older offer gives UpdateNotAvailable.
    auto cmp = CompareVersions(appVersion, info.version);
    if (!cmp) {
        logWarn("update: cannot compare versions {} and {}", appVersion, info.version);
        // Still an answer with info, not an error, but Unknown keeps immediateAllowed false below.
        info.availability = UpdateAvailability::Unknown;
    } else {
        info.availability =
            *cmp < 0 ? UpdateAvailability::UpdateAvailable : UpdateAvailability::UpdateNotAvailable;
    }
    // The desktop's update flow is a pointer to the download page: it needs one to offer.
    bool web = info.url.rfind("https://", 0) == 0 || info.url.rfind("http://", 0) == 0;
    // A newer version whose url is missing or does not begin with either prefix is still reported
    // as available, but the dialog is not allowed for it.
    info.immediateAllowed = info.availability == UpdateAvailability::UpdateAvailable && web;
    a.info = info;
    return a;
}

Sequence ServerUpdateService::GetAppUpdateInfo(AppUpdateAnswer& out) {
    if (!isNetworkReachable() || !HttpClient::Inst) {
        // Waiting a frame makes this failure arrive later, as a real reply would, and not within
        // the caller's first step.
        co_await NextFrame();
        out = {AppUpdateErrorCode::ErrorNoNetwork, std::nullopt};
        co_return;
    }
    HttpRequest req;
    req.url = base_ + "app/latest?os=" + percentEncode(platformCode());
    // Limits set for the request: 5 seconds to connect, 10 seconds in all, and 64 * 1024 = 65536
    // bytes of reply.
    req.connectTimeoutSeconds = 5;
    req.totalTimeoutSeconds = 10;
    req.maxResponseBytes = 64 * 1024;
    HttpResponse r = co_await WebRequest(*HttpClient::Inst, std::move(req));
    out = ReadReply(r, appVersion());
}

Sequence ServerUpdateService::StartUpdate(const AppUpdateInfo& info, const AppUpdateOptions&,
                                          AppUpdateErrorCode& out) {
    if (!GS::Inst) {
        out = AppUpdateErrorCode::ErrorUpdateFailed;
        co_return;
    }
    struct Answer {
        bool done = false;
    };
    // Shared with the dialog's callbacks, which may still be called after this sequence has been
    // stopped and its locals are gone. The url is copied for the same reason.
    auto answer = std::make_shared<Answer>();
    std::string url = info.url;
    GS::Inst->OnDialogConfirm(
        tr("Update available"),
        fill(tr("Mirel {version} is available (you have {current}). Download the new version now?"),
             {{"version", info.version}, {"current", appVersion()}}),
        tr("Download"), tr("Later"),
        [answer, url] {
            answer->done = true;
            openUrl(url);
        },
        [answer] { answer->done = true; });
    while (!answer->done) co_await NextFrame();
    // Download and Later both end here: NoError means the dialog was answered, not that an update
    // was fetched.
    out = AppUpdateErrorCode::NoError;
}

// ---------------- the manager ----------------

InAppUpdateManager::InAppUpdateManager() : InAppUpdateManager(std::string(kDefaultServerBase)) {}

InAppUpdateManager::InAppUpdateManager(std::string updateCheckBase)
    : InAppUpdateManager(std::make_unique<ServerUpdateService>(std::move(updateCheckBase))) {}

// The service is used without a null test, so the pointer passed in must be set.
InAppUpdateManager::InAppUpdateManager(std::unique_ptr<UpdateService> service)
    : appUpdateManager(std::move(service)) {}

InAppUpdateManager::~InAppUpdateManager() {
    // Sequences wait inside the service: they go before it does.
    stopAllCoroutines();
}

void InAppUpdateManager::CheckForAppUpdate() {
    logInfo("update: checking for a newer version");
    startCoroutine(CheckForUpdate(), "CheckForUpdate");
}

Sequence InAppUpdateManager::CheckForUpdate() {
    AppUpdateAnswer answer;
    co_await appUpdateManager->GetAppUpdateInfo(answer);
    // Replaces the whole object, so fields of an earlier check, "updateFlow" among them, do not
    // linger.
    lastCheck = Json{{"error", ToText(answer.error)}};
    if (answer.error == AppUpdateErrorCode::ErrorUnknown)
        logInfo("#### 0 APP UPDATE ERROR >>>>{}", ToText(answer.error));
    if (answer.info) {
        const AppUpdateInfo& info = *answer.info;
        AppUpdateOptions options{.immediate = true, .allowAssetPackDeletion = false};
        bool start = info.availability == UpdateAvailability::UpdateAvailable &&
                     info.IsUpdateTypeAllowed(options);
        lastCheck["availability"] = ToText(info.availability);
        lastCheck["version"] = info.version;
        lastCheck["immediate"] = start;
        // Run as a sequence of its own, so this check can finish while the dialog is still open.
        if (start) startCoroutine(StartImmediateUpdate(info, options), "StartImmediateUpdate");
        logInfo("#### 1 APP UPDATE SUCCESS >>>>{}", ToText(info.availability));
    } else {
        logInfo("#### 2 APP UPDATE ERROR >>>>{}", ToText(answer.error));
    }
}

// Both parameters are taken by value because the `answer` they come from ends with CheckForUpdate,
// before the user has chosen.
Sequence InAppUpdateManager::StartImmediateUpdate(AppUpdateInfo appUpdateInfo_i,
                                                  AppUpdateOptions appUpdateOptions_i) {
    logInfo("#### 3 StartImmediateUpdate APP UPDATE SUCCESS >>>>");
    AppUpdateErrorCode result = AppUpdateErrorCode::NoError;
    co_await appUpdateManager->StartUpdate(appUpdateInfo_i, appUpdateOptions_i, result);
    // Added only once the flow has ended; until then lastCheck has "immediate" true but no
    // "updateFlow".
    lastCheck["updateFlow"] = ToText(result);
}

Json InAppUpdateManager::stateJson() const {
    return {{"lastCheck", lastCheck}};
}
