// The consent step: every way it can end records "gdpr_request" and lets the first network
// initialise; the form is shown only where consent is required and not yet given.
#include <gtest/gtest.h>

#include "ads_rig.h"

namespace {

using namespace ads_test;
using platform::prefs;

// One row of the table below. Its name becomes the suffix of the generated test's name, so it must
// be unique and hold nothing but letters, digits and underscores.
struct ConsentCase {
    const char* name;
    // Laid over the base settings as a merge patch, so keys the row leaves out keep their base
    // value.
    Json consent;      // over the rig's consent settings
    // An empty string skips the log check; it does not assert that nothing was logged.
    const char* log;   // expected error line, or ""
    const char* outcome;
    bool formShown;
};

class AdsConsent : public ::testing::TestWithParam<ConsentCase> {
protected:
    // Preferences and recent log lines outlive a test. An answer left by an earlier row would keep
    // the form away, and an old error line could satisfy the log check.
    void SetUp() override {
        prefs().deleteAll();
        platform::clearRecentLogLines();
    }
};

// Rows without a form have finished by the end of the first second; rows with one stop there until
// decline is pressed. Both kinds then meet at the same final checks, so each path must end with
// the request recorded and the first network initialised.
TEST_P(AdsConsent, EveryPathFinishesAndInitialisesTheFirstNetwork) {
    const ConsentCase& c = GetParam();
    Json cfg = baseConfig();
    cfg["consent"].merge_patch(c.consent);
    Rig rig(cfg);
    rig.run(1);
    platform::Object* form = rig.engine.findPath("ConsentForm");
    EXPECT_EQ(form != nullptr, c.formShown);
    if (form) {
        EXPECT_FALSE(rig.a->_isInitialized) << "the network waits for the answer";
        EXPECT_EQ(prefs().getInt("gdpr_request"), 0);
        platform::Object* decline = rig.engine.findPath("ConsentForm/Panel/decline");
        ASSERT_NE(decline, nullptr);
        // The press happens in the dismissFails row too: there the answer is still stored as
        // declined, although the outcome reported is dismissFailed.
        decline->getComponent<platform::Button>()->press();
        rig.run(0.1);
        EXPECT_EQ(prefs().getString(platform::ConsentService::kAnswerKey), "declined");
        EXPECT_EQ(rig.engine.findPath("ConsentForm"), nullptr);
    }
    rig.run(1);
    EXPECT_TRUE(rig.gdpr->finished);
    EXPECT_EQ(rig.gdpr->outcome, c.outcome);
    EXPECT_EQ(prefs().getInt("gdpr_request"), 1);
    EXPECT_TRUE(rig.a->_isInitialized);
    if (*c.log) {
        EXPECT_TRUE(logged(c.log)) << c.log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AdsConsent,
    ::testing::Values(
        ConsentCase{"notRequired", Json::object(), "", "notRequired", false},
        ConsentCase{"required", {{"region", "EEA"}}, "", "answered", true},
        ConsentCase{"updateFails", {{"region", "EEA"}, {"updateError", "no route to the consent server"}},
                    "OnConsentInfoUpdated: no route to the consent server", "updateFailed", false},
        ConsentCase{"noForm", {{"region", "EEA"}, {"formAvailable", false}}, "", "noForm", false},
        ConsentCase{"loadFails", {{"region", "EEA"}, {"loadError", "form timed out"}},
                    "OnLoadConsentForm: form timed out", "loadFailed", false},
        ConsentCase{"dismissFails", {{"region", "EEA"}, {"dismissError", "form was torn down"}},
                    "OnDismissForm: form was torn down", "dismissFailed", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored answer is in place before the first rig exists, so that run finds consent obtained
// and shows no form. The inner scope ends that rig before the reset, and a second rig then goes
// through the consent step afresh.
TEST(AdsConsentAnswer, AGivenAnswerIsNotAskedAgainUntilReset) {
    prefs().deleteAll();
    Json cfg = baseConfig();
    cfg["consent"]["region"] = "EEA";
    prefs().setString(platform::ConsentService::kAnswerKey, "accepted");
    {
        Rig rig(cfg);
        rig.run(1);
        EXPECT_EQ(rig.engine.findPath("ConsentForm"), nullptr);
        EXPECT_EQ(rig.gdpr->consent->consentStatus(), platform::ConsentStatus::Obtained);
        EXPECT_TRUE(rig.a->_isInitialized);
    }
    platform::ConsentService::resetAnswer();
    Rig rig(cfg);
    rig.run(1);
    EXPECT_NE(rig.engine.findPath("ConsentForm"), nullptr);
}

TEST(AdsConsentAnswer, TheFormWaitsForTheSplashAndTheBackKeyDeclines) {
    prefs().deleteAll();
    Json cfg = baseConfig();
    cfg["consent"]["region"] = "EEA";
    cfg["consent"]["holdOnScreen"] = "Splash";
    Rig rig(cfg);
    rig.engine.registerScreen("Splash", [](platform::Object&) {});
    rig.engine.registerScreen("Dashboard", [](platform::Object&) {});
    ASSERT_TRUE(rig.engine.loadScreenNow("Splash"));
    // Three seconds is well past the one second in which the table test sees its form, so the
    // absence here comes from the hold and not from slow loading.
    rig.run(3);
    EXPECT_EQ(rig.engine.findPath("ConsentForm"), nullptr) << "not over the splash";
    EXPECT_FALSE(rig.gdpr->finished);
    rig.engine.loadScreen("Dashboard");
    rig.run(0.5);
    ASSERT_NE(rig.engine.findPath("ConsentForm"), nullptr);
    // No button is pressed: the key alone must store the answer, close the step and mark it
    // finished.
    rig.engine.input().keyDown("escape");
    rig.run(0.1);
    EXPECT_EQ(prefs().getString(platform::ConsentService::kAnswerKey), "declined") << "the back key is its decline";
    EXPECT_TRUE(rig.gdpr->finished);
}

TEST(AdsConsentAnswer, SecondNetworkIsToldThereIsNoConsent) {
    prefs().deleteAll();
    Rig rig;
    rig.run(2);
    // The metadata value is text, so the comparison is with the string false and not with a
    // boolean.
    EXPECT_EQ(rig.b->network().metaData("gdpr", "consent"), "false");
    EXPECT_TRUE(rig.b->network().initialized());
}

}  // namespace
