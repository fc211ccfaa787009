// AnalyticsManager: the one entry point through which screens log analytics events; every event
// is forwarded to the social events service too.
#pragma once

#include <string>

#include "platform/json.h"
#include "platform/object.h"

class AnalyticsManager : public platform::Component {
public:
    static AnalyticsManager* Inst;
    AnalyticsManager();
    ~AnalyticsManager() override;

    bool analyticsInitialized = false;

    void CustomeEvents(const std::string& ename, const platform::Json& obj = platform::Json());

    std::string_view typeName() const override { return "AnalyticsManager"; }
};
