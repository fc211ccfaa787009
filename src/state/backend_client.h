// BackendClient: the maker's endpoints. Their addresses, the access token and the game's
// identity (keyword, platform code) from config/backend.json, the usage counters, the more-games
// catalogue and its remote advert percentages, taps on catalogue entries and the feedback form.
// Each request is a sequence started on the host component (GS, which outlives every screen).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/http_client.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "state/backend_config.h"
#include "state/records.h"

// One entry of the more-games catalogue (all texts).
struct MoreGames {
    std::string Appname;
    std::string keyword;
    std::string AppIconUrl;
    std::string AppUrl;
    std::string bundleName;
};

class BackendClient {
public:
    // Requests run as sequences of `host`.
    explicit BackendClient(platform::Component& host);

    // Takes the endpoint configuration and the access token (registered as a log secret).
    void applyBackendConfig(const BackendConfig& c, std::string accessToken);
    const BackendConfig& backendConfig() const { return config_; }  // time-outs, size caps
    ChooseSERVER _server() const { return config_._server; }
    const std::vector<std::string>& _serverUrls() const { return config_._serverUrls; }
    const std::string& feedbackServerURL() const { return config_.feedbackServerURL; }
    const std::string& moreGameServerURL() const { return config_.moreGameServerURL; }
    const std::string& moreGameClickServerURL() const { return config_.moreGameClickServerURL; }
    const std::string& storeDeveloperPageUrl() const { return config_.storeDeveloperPageUrl; }
    const std::string& game_keyword() const { return config_.game_keyword; }
    // The access token: sent to the endpoints, never logged, shown or stored unmasked.
    const std::string& token() const { return token_; }
    // The platform's numeric code, sent as "device_type" and "det".
    int32_t getDeviceDet() const;

    // The remote advert percentages, read from the preference store at every access.
    int32_t dxProb() const;
    int32_t winningProb() const;
    int32_t compulsoryProb() const;

    // The usage counters: looks up today's record, then adds or patches it.
    platform::Sequence submitTrackingQuery(std::vector<std::string> BodyParams);
    // Requests the catalogue (when online) and applies the reply whenever it arrives.
    void GetMoreGamesFromServer();
    // Applies a catalogue reply (absent when the reply was not JSON).
    void MoreGameDataSplit(const std::optional<platform::Json>& data);
    const std::vector<MoreGames>& _moreGames() const { return moreGames_; }
    // Records a tap on a catalogue entry.
    void MoreGameClick(const MoreGames& moreGames);
    // Sends the feedback form; the thank-you dialog shows whatever the outcome.
    void onFeedbackFormSubmission(platform::Json form);

    // The rules page and the more-games page (shown when the catalogue is empty).
    std::string getGameRuleUrl() const;
    std::string getMoreGamePageUrl() const;
    // A page of the maker's in the player's language: its address with "lang=<code>" added,
    // unless the language is English, the pages' own.
    static std::string pageUrlInLanguage(const std::string& url);

    // The "backend" member of the driver's `state`: the requests, the catalogue and its
    // percentages, the location and whether a token is set (never the token).
    platform::Json backendStateJson() const;
    // Sends one request with the configured time-outs, recorded for `state`; *out receives the
    // reply. Awaited as a child of the caller's sequence.
    platform::Sequence backendSend(std::string kind, platform::HttpRequest request,
                                   platform::HttpResponse* out);
    // `body` as JSON to `url` through backendSend, with the JSON content type and then `headers`.
    platform::Sequence postJson(std::string kind, std::string url, platform::Json body,
                                platform::HttpResponse* out,
                                std::vector<std::pair<std::string, std::string>> headers = {});

private:
    platform::Sequence DataSendToServer(std::string action, platform::Json form);
    platform::Sequence DataSendToServerMore(std::string action, platform::Json form);
    platform::Sequence DataFeedbackSendToServer(std::string action, platform::Json form);
    // The in-app log viewer, switched on by the catalogue reply.
    void showReporterObj();

    platform::Component& host_;
    BackendConfig config_;
    std::string token_;
    std::vector<MoreGames> moreGames_;
};
