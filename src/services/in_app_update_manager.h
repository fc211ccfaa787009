// InAppUpdateManager: asks whether a newer version of the app exists.
#pragma once

#include "platform/object.h"

class InAppUpdateManager : public platform::Component {
public:
    static InAppUpdateManager* Inst;
    InAppUpdateManager();
    ~InAppUpdateManager() override;

    void CheckForAppUpdate();

    std::string_view typeName() const override { return "InAppUpdateManager"; }
};
