// InAppUpdateManager: asks the update service whether a newer version of the app exists and,
// when an immediate update is allowed, starts the service's update flow. On the desktop the
// service is the app's server (GET app/latest?os=...): a newer version than the app's is an
// available update, and the update flow is a dialog that offers the download page in the
// browser.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/http_client.h"
#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"

enum class UpdateAvailability {
    Unknown,
    UpdateNotAvailable,
    UpdateAvailable,
    DeveloperTriggeredUpdateInProgress
};
enum class AppUpdateErrorCode {
    NoError,
    ErrorUnknown,
    ErrorApiNotAvailable,
    ErrorNoNetwork,
    ErrorUpdateFailed
};
const char* ToText(UpdateAvailability a);
const char* ToText(AppUpdateErrorCode e);

struct AppUpdateOptions {
    bool immediate = true;
    bool allowAssetPackDeletion = false;
};

struct AppUpdateInfo {
    UpdateAvailability availability = UpdateAvailability::Unknown;
    std::string version;            // the newest version on offer
    std::string url;                // where to get it
    bool immediateAllowed = false;  // for options that keep asset packs
    bool IsUpdateTypeAllowed(const AppUpdateOptions& o) const {
        return o.immediate && !o.allowAssetPackDeletion && immediateAllowed;
    }
};

struct AppUpdateAnswer {
    AppUpdateErrorCode error = AppUpdateErrorCode::NoError;
    std::optional<AppUpdateInfo> info;  // when the request succeeded
};

class UpdateService {
public:
    virtual ~UpdateService() = default;
    // Each runs on the caller's sequence until the service has answered into `out`.
    virtual platform::Sequence GetAppUpdateInfo(AppUpdateAnswer& out) = 0;
    virtual platform::Sequence StartUpdate(const AppUpdateInfo& info,
                                           const AppUpdateOptions& options,
                                           AppUpdateErrorCode& out) = 0;
};

// The desktop's update service: the server's newest release against the app's version.
class ServerUpdateService : public UpdateService {
public:
    explicit ServerUpdateService(std::string base);
    platform::Sequence GetAppUpdateInfo(AppUpdateAnswer& out) override;
    platform::Sequence StartUpdate(const AppUpdateInfo& info, const AppUpdateOptions& options,
                                   AppUpdateErrorCode& out) override;
    // The answer to a reply of the release endpoint, for the app's own version.
    static AppUpdateAnswer ReadReply(const platform::HttpResponse& r,
                                     const std::string& appVersion);

private:
    std::string base_;
};

// -1, 0, 1 as a is older than, the same as, newer than b ("1.2.10" > "1.2.9"; missing parts
// count as 0); nothing when either is not dotted decimal numbers.
std::optional<int> CompareVersions(const std::string& a, const std::string& b);

class InAppUpdateManager : public platform::Component {
public:
    static InAppUpdateManager* Inst;
    InAppUpdateManager();  // the server's update check at the default server address
    explicit InAppUpdateManager(std::string updateCheckBase);
    explicit InAppUpdateManager(std::unique_ptr<UpdateService> service);
    ~InAppUpdateManager() override;

    std::unique_ptr<UpdateService> appUpdateManager;  // created at creation

    void CheckForAppUpdate();
    platform::Sequence CheckForUpdate();
    platform::Sequence StartImmediateUpdate(AppUpdateInfo appUpdateInfo_i,
                                            AppUpdateOptions appUpdateOptions_i);

    // The last check, for the state answer.
    platform::Json lastCheck;
    platform::Json stateJson() const;

    std::string_view typeName() const override { return "InAppUpdateManager"; }

private:
    // The last member (platform/inst_guard.h).
    platform::InstGuard<InAppUpdateManager> inst_{this};
};
