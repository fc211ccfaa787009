// InAppReviewManager: the store's rating prompt, falling back to the store page.
#pragma once

#include "platform/object.h"

class InAppReviewManager : public platform::Component {
public:
    static InAppReviewManager* Inst;
    InAppReviewManager();
    ~InAppReviewManager() override;

    void RATE_GAME();
    void DirectlyOpen();

    std::string_view typeName() const override { return "InAppReviewManager"; }
};
