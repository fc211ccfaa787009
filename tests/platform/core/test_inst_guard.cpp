// InstGuard: the live-instance name of a class under instances that overlap, die out of order,
// claim late or only when the name is free; and the name is already clear when the other members
// of a dying instance go.
#include "platform/core/inst_guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using platform::InstClaim;
using platform::InstGuard;

namespace {

struct Widget;

// What a member sees of Widget::Inst while the widget is being made and while it goes.
struct Probe {
    Widget** seenAtBirth;
    Widget** seenAtDeath;
    Probe(Widget** birth, Widget** death);
    ~Probe();
};

struct Widget {
    static Widget* Inst;
    explicit Widget(InstClaim when = InstClaim::Now, Widget** birth = nullptr,
                    Widget** death = nullptr)
        : probe(birth, death), inst_(this, when) {}
    void awake() { inst_.claim(); }
    bool holds() const { return inst_.holds(); }

    Probe probe;

private:
    InstGuard<Widget> inst_;
};
Widget* Widget::Inst = nullptr;

Probe::Probe(Widget** birth, Widget** death) : seenAtBirth(birth), seenAtDeath(death) {
    if (seenAtBirth) *seenAtBirth = Widget::Inst;
}
Probe::~Probe() {
    if (seenAtDeath) *seenAtDeath = Widget::Inst;
}

class InstGuardTest : public ::testing::Test {
protected:
    void SetUp() override { Widget::Inst = nullptr; }
    void TearDown() override { Widget::Inst = nullptr; }
};

}  // namespace

TEST_F(InstGuardTest, TheNewestHoldsTheNameAndAnOlderOneDyingLeavesIt) {
    auto a = std::make_unique<Widget>();
    EXPECT_EQ(Widget::Inst, a.get());
    auto b = std::make_unique<Widget>();
    EXPECT_EQ(Widget::Inst, b.get());
    EXPECT_FALSE(a->holds());
    a.reset();  // out of order: the older goes first
    EXPECT_EQ(Widget::Inst, b.get());
    b.reset();
    EXPECT_EQ(Widget::Inst, nullptr);
}

TEST_F(InstGuardTest, TheNewestDyingFirstLeavesNoInstanceNamed) {
    // The name is not handed back to the older instance: callers test it and find none, as they
    // did before the guard.
    auto a = std::make_unique<Widget>();
    auto b = std::make_unique<Widget>();
    b.reset();
    EXPECT_EQ(Widget::Inst, nullptr);
    a.reset();
    EXPECT_EQ(Widget::Inst, nullptr);
}

TEST_F(InstGuardTest, ALateClaimTakesTheNameOnlyWhenItIsMade) {
    Widget older;
    std::optional<Widget> late(std::in_place, InstClaim::Later);
    EXPECT_EQ(Widget::Inst, &older);  // made, not yet awake
    late->awake();
    EXPECT_EQ(Widget::Inst, &*late);
    late->awake();  // woken again (a reused screen): still its own
    EXPECT_EQ(Widget::Inst, &*late);
    late.reset();
    EXPECT_EQ(Widget::Inst, nullptr);

    // One that never woke leaves the name to the instance holding it.
    Widget holder;
    { Widget sleeper(InstClaim::Later); }
    EXPECT_EQ(Widget::Inst, &holder);
}

TEST_F(InstGuardTest, IfFreeKeepsTheFirstInstance) {
    auto first = std::make_unique<Widget>(InstClaim::IfFree);
    auto second = std::make_unique<Widget>(InstClaim::IfFree);
    EXPECT_EQ(Widget::Inst, first.get());
    second.reset();
    EXPECT_EQ(Widget::Inst, first.get());
    first.reset();
    EXPECT_EQ(Widget::Inst, nullptr);
    Widget third(InstClaim::IfFree);
    EXPECT_EQ(Widget::Inst, &third);
}

TEST_F(InstGuardTest, OtherMembersSeeTheNameAsTheConstructorAndDestructorBodiesWould) {
    // The guard is the last member: members made before it still see the previous instance, and
    // members going after it see the name already cleared, never a half-destroyed instance.
    Widget before;
    Widget* atBirth = nullptr;
    Widget* atDeath = &before;
    {
        Widget w(InstClaim::Now, &atBirth, &atDeath);
        EXPECT_EQ(Widget::Inst, &w);
    }
    EXPECT_EQ(atBirth, &before);
    EXPECT_EQ(atDeath, nullptr);
}
