// GDPRScript: the advertising-consent step at start-up. It asks the platform's consent service
// to update, shows the consent form when one is required, and in every case — errors included —
// finishes by recording "gdpr_request" and letting the first advertising network initialise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/desktop/consent.h"

class GDPRScript : public platform::Component {
public:
    // Hashed ids of the developers' test devices and the simulator marker (configuration).
    static std::vector<std::string> TestDeviceIds;
    static GDPRScript* Inst;
    explicit GDPRScript(platform::ConsentSettings settings = {});
    ~GDPRScript() override;

    void start() override;  // first shown: the consent step
    void setGDPRInit();

    std::shared_ptr<platform::ConsentService> consent;
    bool finished = false;  // setGDPRInit has run this run
    std::string outcome;    // how the step ended, for `state`
    platform::Json stateJson() const;
    std::string_view typeName() const override { return "GDPRScript"; }

private:
    platform::ConsentSettings settings_;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<GDPRScript> inst_{this};
};
