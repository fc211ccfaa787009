// InAppReviewManager: the store's rating prompt, falling back to the store page. The review
// service is reached through ReviewService; the desktop has none (NoReviewService answers every
// request with an error), so there every prompt ends on the store page in the browser.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"

// A review request prepared by the service, good for one dialog.
struct ReviewInfo {
    std::string id;
};

// What the service answered: an error code, or success with a result code (and, for a
// preparation, the prepared request).
struct ReviewAnswer {
    bool error = false;
    std::string code;
    std::optional<ReviewInfo> info;
};

class ReviewService {
public:
    virtual ~ReviewService() = default;
    // Each runs on the caller's sequence until the service has answered into `out`.
    virtual platform::Sequence RequestReviewFlow(ReviewAnswer& out) = 0;
    virtual platform::Sequence LaunchReviewFlow(const ReviewInfo& info, ReviewAnswer& out) = 0;
};

// The desktop: no review service; every request fails on the next frame.
class NoReviewService : public ReviewService {
public:
    platform::Sequence RequestReviewFlow(ReviewAnswer& out) override;
    platform::Sequence LaunchReviewFlow(const ReviewInfo& info, ReviewAnswer& out) override;
};

class InAppReviewManager : public platform::Component {
public:
    static InAppReviewManager* Inst;
    // Makes the review-service client on first use.
    using ServiceFactory = std::function<std::unique_ptr<ReviewService>()>;
    // An empty factory makes the desktop's (NoReviewService).
    explicit InAppReviewManager(ServiceFactory makeService = {});
    ~InAppReviewManager() override;

    std::unique_ptr<ReviewService> _reviewManager;  // created on first use
    std::optional<ReviewInfo> _playReviewInfo;      // prepared in advance; used once
    platform::SequenceHandle _prepSequence;         // the preparation started when first shown

    void RATE_GAME();
    void RateAndReview();
    platform::Sequence InitReview(bool force);
    platform::Sequence LaunchReview();
    void DirectlyOpen();

    // What happened, for the state answer: "prepared", "prepare failed", "dialog shown",
    // "dialog failed", "store page"; the last ones, oldest first.
    std::deque<std::string> outcomes;
    platform::Json stateJson() const;

    void start() override;
    std::string_view typeName() const override { return "InAppReviewManager"; }

private:
    void record(std::string outcome);
    ServiceFactory makeService_;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<InAppReviewManager> inst_{this};
};
