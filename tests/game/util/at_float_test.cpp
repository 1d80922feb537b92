/*
 * Checks ATFloat, a base value with a sorted list of modifiers whose final value is cached.
 * Modifiers apply in ascending order: flats add, each PercentMult multiplies on its own, and
 * neighbouring PercentAdds are summed before they multiply. The result is rounded to four
 * decimals. CountingFloat exposes the number of computations and the list order, so the tests can
 * tell a cached read from a fresh one and see how equal orders are arranged. Removal goes by
 * modifier identity or by source.
 */
#include "game/util/at_float.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/world.h"

using Base::AT_AttributeModifierType;
using Base::AtModifier;
using Base::ATFloat;

namespace {
constexpr auto Flat = AT_AttributeModifierType::Flat;
constexpr auto PercentMult = AT_AttributeModifierType::PercentMult;
constexpr auto PercentAdd = AT_AttributeModifierType::PercentAdd;

// Counts the computations, to tell a cached read from a fresh one.
class CountingFloat : public ATFloat {
 public:
  using ATFloat::ATFloat;
  // Mutable because CalculateFinalValue is const and still has to count.
  mutable int computations = 0;
  std::vector<float> OrderOfValues() const {
    std::vector<float> values;
    for (auto& m : StatModifiers()) values.push_back(m->Value);
    return values;
  }

 protected:
  float CalculateFinalValue() const override {
    ++computations;
    return ATFloat::CalculateFinalValue();
  }
};

// Without an order the constructor falls back to the type's own number: 100 for Flat, 200 for
// PercentMult, 300 for PercentAdd.
std::shared_ptr<AtModifier> Mod(float value, AT_AttributeModifierType type) { return std::make_shared<AtModifier>(value, type); }
std::shared_ptr<AtModifier> Mod(float value, AT_AttributeModifierType type, int order) {
  return std::make_shared<AtModifier>(value, type, order);
}
}  // namespace

TEST(ATFloat, FreshAttribute_IsUnmodifiedAndComputedOnceUntilSomethingChanges) {
  CountingFloat stat(7.0f);
  EXPECT_EQ(stat.Value(), 7.0f);
  EXPECT_EQ(stat.Value(), 7.0f);
  EXPECT_EQ(stat.computations, 1);

  ATFloat empty;
  EXPECT_EQ(empty.BaseValue, 0.0f);
  EXPECT_EQ(empty.Value(), 0.0f);  // the first read computes although 0 was never "changed"
}

struct ValueCase {
  const char* name;
  float base;
  std::vector<std::tuple<float, AT_AttributeModifierType, int>> mods;  // order -1: the type's default
  float expected;
};

class ATFloatValues : public testing::TestWithParam<ValueCase> {};

TEST_P(ATFloatValues, FinalValueFollowsOrderTypeAndRounding) {
  const ValueCase& c = GetParam();
  ATFloat stat(c.base);
  // A negative order in the table stands for "not given", so this suite cannot express a truly
  // negative order; the constructor test uses -3 directly.
  for (auto& [value, type, order] : c.mods) stat.AddModifier(order < 0 ? Mod(value, type) : Mod(value, type, order));
  EXPECT_EQ(stat.Value(), c.expected) << c.name;
}

// First case: the default orders sort it to (10 + 5) x 1.5 = 22.5, then x (1 + 0.2 + 0.1) = 29.25.
// The split by a mult gives 100 x 1.1 x 1.1 x 1.1 = 133.1, where one summed run would give 132.
// The split by a flat gives 100 x 1.5 = 150, + 10 = 160, x 1.5 = 240. For the ties, 0.03125 is
// 312.5 ten-thousandths and goes to 312, while 0.09375 is 937.5 and goes to 938.
INSTANTIATE_TEST_SUITE_P(
    Cases, ATFloatValues,
    testing::Values(
        // 22.5 x 1.3 is 29.249998 in 32-bit arithmetic; the 4-decimal rounding makes it 29.25.
        ValueCase{"flat, then mult, then a run of adds", 10, {{0.2f, PercentAdd, -1}, {0.5f, PercentMult, -1}, {5, Flat, -1}, {0.1f, PercentAdd, -1}}, 29.25f},
        ValueCase{"neighbouring adds are summed", 100, {{0.1f, PercentAdd, -1}, {0.1f, PercentAdd, -1}}, 120.0f},
        ValueCase{"mults compound", 100, {{0.1f, PercentMult, -1}, {0.1f, PercentMult, -1}}, 121.0f},
        ValueCase{"a mult between adds splits the run", 100, {{0.1f, PercentAdd, 1}, {0.1f, PercentAdd, 3}, {0.1f, PercentMult, 2}}, 133.1f},
        ValueCase{"a flat between adds splits the run", 100, {{0.5f, PercentAdd, 1}, {10, Flat, 2}, {0.5f, PercentAdd, 3}}, 240.0f},
        ValueCase{"explicit order puts a mult before a flat", 10, {{5, Flat, 300}, {1.0f, PercentMult, 100}}, 25.0f},
        ValueCase{"negative percentages", 200, {{-0.25f, PercentAdd, -1}, {-0.25f, PercentAdd, -1}}, 100.0f},
        ValueCase{"unknown types are skipped", 3, {{99, static_cast<AT_AttributeModifierType>(7), -1}}, 3.0f},
        // 0.03125 and 0.09375 are exact binary ties at the fourth decimal.
        ValueCase{"tie rounds down to even", 0.03125f, {}, 0.0312f},
        ValueCase{"tie rounds up to even", 0.09375f, {}, 0.0938f},
        ValueCase{"huge values are left alone", 3e20f, {}, 3e20f}));

TEST(ATFloat, EqualOrders_TakeTheUnstableArrangementOfTheListSort) {
  // Three modifiers are ordered by compare-and-swap, which reverses two equal ones when
  // a lower one joins them: (10 + 0) x 2 + 5 = 25, where a stable sort would give 30.
  auto flat = Mod(5, Flat, 150);
  auto mult = Mod(1.0f, PercentMult, 150);
  CountingFloat stat(10);
  stat.AddModifier(flat);
  stat.AddModifier(mult);
  EXPECT_EQ(stat.Value(), 30.0f);  // two equal ones keep their order
  // The lowest order arrives last, and one swap of the outer two turns 5, 1, 0 into 0, 1, 5. That
  // puts the mult ahead of the flat it used to follow.
  stat.AddModifier(Mod(0, Flat, 100));
  EXPECT_EQ(stat.OrderOfValues(), (std::vector<float>{0, 1.0f, 5}));
  EXPECT_EQ(stat.Value(), 25.0f);

  // From four on, insertion keeps equal ones in the order they already have.
  stat.AddModifier(Mod(7, Flat, 150));
  EXPECT_EQ(stat.OrderOfValues(), (std::vector<float>{0, 1.0f, 5, 7}));
}

TEST(ATFloat, RemoveModifier_RemovesThatVeryModifierOnly) {
  CountingFloat stat(10);
  auto flat = Mod(5, Flat);
  stat.AddModifier(flat);
  EXPECT_EQ(stat.Value(), 15.0f);
  // Remembered so that the failed removals below can be shown to cause no recomputation.
  const int computed = stat.computations;

  EXPECT_FALSE(stat.RemoveModifier(Mod(5, Flat)));  // equal, but another object
  EXPECT_FALSE(stat.RemoveModifier(nullptr));
  EXPECT_EQ(stat.Value(), 15.0f);
  EXPECT_EQ(stat.computations, computed);  // a failed removal leaves the cache valid

  EXPECT_TRUE(stat.RemoveModifier(flat));
  EXPECT_EQ(stat.Value(), 10.0f);
  EXPECT_FALSE(stat.RemoveModifier(flat));
}

TEST(ATFloat, RemoveAllModifiersFromSource_KeepsOtherSourcesWhereverTheyStand) {
  // Only the addresses serve as sources. Both ints hold 0, so a comparison by value would mix the
  // two up.
  int sourceA = 0, sourceB = 0;
  ATFloat stat(100);
  stat.AddModifier(std::make_shared<AtModifier>(1, Flat, &sourceA));
  stat.AddModifier(std::make_shared<AtModifier>(10, Flat, &sourceB));
  stat.AddModifier(std::make_shared<AtModifier>(0.5f, PercentMult, &sourceA));
  stat.AddModifier(std::make_shared<AtModifier>(0.1f, PercentAdd, 50, &sourceB));
  stat.AddModifier(std::make_shared<AtModifier>(0.1f, PercentAdd, &sourceA));
  stat.AddModifier(std::make_shared<AtModifier>(1000, Flat));  // no source
  // Written in the order of application: the add with order 50 comes first, 100 x 1.1 = 110, then
  // the flats bring it to 1121, then the mult and the late add multiply. Keeping the same sequence
  // matters for an exact float comparison.
  EXPECT_EQ(stat.Value(), (100.0f * 1.1f + 1 + 10 + 1000) * 1.5f * 1.1f);

  EXPECT_TRUE(stat.RemoveAllModifiersFromSource(&sourceA));
  EXPECT_EQ(stat.Value(), 100.0f * 1.1f + 10 + 1000);
  EXPECT_FALSE(stat.RemoveAllModifiersFromSource(&sourceA));

  // Nothing is the same as nothing: the unsourced modifier goes with a null source.
  EXPECT_TRUE(stat.RemoveAllModifiersFromSource(nullptr));
  // Only the two modifiers of sourceB are left: 100 x 1.1 + 10.
  EXPECT_EQ(stat.Value(), 120.0f);
}

TEST(ATFloat, SceneObjectSource_MatchesItselfWhileItLives) {
  engine::World world;
  engine::SceneObject& buff = world.CreateObject("buff");
  engine::SceneObject& other = world.CreateObject("other");
  ATFloat stat(1);
  stat.AddModifier(std::make_shared<AtModifier>(1, Flat, &buff));
  stat.AddModifier(std::make_shared<AtModifier>(2, Flat, &other));
  EXPECT_TRUE(stat.RemoveAllModifiersFromSource(&buff));
  EXPECT_EQ(stat.Value(), 3.0f);

  // A destroyed source is no longer anyone: not even nothing.
  world.Destroy(other);
  world.Tick(0.02f);
  // The modifier of the destroyed object keeps a source that is dead but not null, so a null
  // source does not match it and its 2 stays in the value.
  EXPECT_FALSE(stat.RemoveAllModifiersFromSource(nullptr));
  EXPECT_EQ(stat.Value(), 3.0f);
}

TEST(ATFloat, BaseValueChanges_AreNoticedEachTime_ModifierEditsOnlyAtTheNextChange) {
  ATFloat stat(10);
  auto flat = Mod(5, Flat);
  stat.AddModifier(flat);
  EXPECT_EQ(stat.Value(), 15.0f);
  stat.BaseValue = 20;
  EXPECT_EQ(stat.Value(), 25.0f);
  // Going back to an earlier base is noticed as well, so the comparison is with the base of the
  // last computation, not with the one from construction.
  stat.BaseValue = 10;
  EXPECT_EQ(stat.Value(), 15.0f);

  flat->Value = 50;
  EXPECT_EQ(stat.Value(), 15.0f);  // the cache does not watch the modifier's fields
  stat.BaseValue = 11;
  // The new base forces a computation, which now also picks up the edited modifier: 11 + 50.
  EXPECT_EQ(stat.Value(), 61.0f);
}

TEST(ATFloat, NullModifier_IsRefusedAndChangesNothing) {
  CountingFloat stat(4);
  stat.AddModifier(Mod(1, Flat));
  // The refusal comes before the list is touched: the one earlier modifier remains and the value
  // is still 4 + 1.
  EXPECT_THROW(stat.AddModifier(nullptr), std::invalid_argument);
  EXPECT_EQ(stat.OrderOfValues().size(), 1u);
  EXPECT_EQ(stat.Value(), 5.0f);
}

TEST(AtModifier, ConstructorsDefaultTheOrderToTheTypesNumber) {
  int source = 0;
  EXPECT_EQ(AtModifier(1, Flat).Order, 100);
  EXPECT_EQ(AtModifier(1, PercentMult).Order, 200);
  EXPECT_EQ(AtModifier(1, PercentAdd, &source).Order, 300);
  EXPECT_EQ(AtModifier(1, PercentAdd, &source).Source, Base::AtModifierSource(&source));
  // An int as third argument is the order, a pointer is the source; leaving out the source makes
  // it "nothing".
  EXPECT_EQ(AtModifier(1, Flat, 7).Order, 7);
  EXPECT_TRUE(AtModifier(1, Flat, 7).Source.IsNothing());
  const AtModifier full(2.5f, PercentMult, -3, &source);
  EXPECT_EQ(full.Order, -3);
  EXPECT_EQ(full.Value, 2.5f);
  EXPECT_EQ(full.Type, PercentMult);
  EXPECT_EQ(full.Source, Base::AtModifierSource(&source));
}

TEST(ATFloat, IsAuthoredByItsBaseValue) {
  ATFloat stat;
  engine::ReadContext ctx;
  // Check gives back something truthy for a refusal, so false here means the JSON is accepted. The
  // key has to be exactly "BaseValue"; "Base" is refused.
  ASSERT_FALSE(engine::FieldCodec<ATFloat>::Check(nlohmann::json{{"BaseValue", 12.5}}));
  EXPECT_TRUE(engine::FieldCodec<ATFloat>::Check(nlohmann::json{{"Base", 1}}));
  engine::FieldCodec<ATFloat>::Read(nlohmann::json{{"BaseValue", 12.5}}, stat, ctx);
  EXPECT_EQ(stat.Value(), 12.5f);
}
