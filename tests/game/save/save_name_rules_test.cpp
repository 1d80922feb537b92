/*
 * Runs tables of names through IsVaibleForSave, which classifies a name, and MakeViable, which
 * repairs it according to such a class. The log captured by the fixture shows which repair was
 * made.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/util/extention_functions.h"
#include "save_test_support.h"

using Base::ExtentionFunctions;
using Status = ExtentionFunctions::SaveNameViabilityStatus;

namespace {
// SetUp puts the suite's name in the folder path, so this suite's folders stay apart from those of
// the others.
struct SaveNameRules : save_test::SaveTest {};
}  // namespace

TEST_F(SaveNameRules, IsVaibleForSave_ClassifiesByTheFirstRuleThatMatches) {
  struct Case {
    std::optional<std::string> name;
    Status status;
  };
  // Null is decided first, then length, then digits: "ab1" has a digit but fewer than four units,
  // so it is Incomplete, while "Lvl2" has four and gets as far as HasDigits.
  const std::vector<Case> cases = {
      {"Level", Status::Viable},
      {"null", Status::Viable},  // only "Null" exactly is Null
      {"abc", Status::Incomplete},
      {"ab1", Status::Incomplete},  // short names are incomplete even with digits
      {"a", Status::Incomplete},
      {"\xF0\x9F\x90\x9D\xF0\x9F\x90\x9D", Status::Viable},  // two bees are four 16-bit units
      {"\xF0\x9F\x90\x9D", Status::Incomplete},
      {"Null", Status::Null},
      {"", Status::Null},
      {std::nullopt, Status::Null},
      {"Lvl2", Status::HasDigits},
      {"Level\xD9\xA3", Status::HasDigits},  // an Arabic-Indic digit
  };
  for (const auto& c : cases) EXPECT_EQ(ExtentionFunctions::IsVaibleForSave(c.name), c.status) << c.name.value_or("<none>");
}

TEST_F(SaveNameRules, MakeViable_RepairsByClassAndLogsWhatItDid) {
  struct Case {
    std::optional<std::string> name;
    std::string result;
    std::optional<std::string> message;
  };
  // Removing digits must leave at least four letters, or the result is empty: "Lvl2" leaves the
  // three of "Lvl" and gives "", while "Ab-c_9d" leaves A, b, c and d and is kept.
  const std::vector<Case> cases = {
      {"Level", "Level", std::nullopt},
      {"abc", "abc_Completed_Part", "abc Was Incomplete"},
      {"ab1", "ab1_Completed_Part", "ab1 Was Incomplete"},
      {"Level2", "Level", "Level2 HasDigits"},
      {"Lvl2", "", "Lvl2 HasDigits"},
      {"a1b2c3d4e", "abcde", "a1b2c3d4e HasDigits"},
      {"x1y2z3", "", "x1y2z3 HasDigits"},
      {"Ab-c_9d", "Ab-c_d", "Ab-c_9d HasDigits"},  // other characters stay, only letters are counted
      {"Null", "", "Name was Null"},
      {"", "", "Name was Null"},
      {std::nullopt, "", "Name was Null"},
  };
  for (const auto& c : cases) {
    logs.clear();
    EXPECT_EQ(ExtentionFunctions::MakeViable(c.name), c.result) << c.name.value_or("<none>");
    if (c.message) {
      // This must stop the test on a mismatch, since the next line indexes logs[0].
      ASSERT_EQ(logs.size(), 1u) << *c.message;
      EXPECT_EQ(logs[0].second, *c.message);
    } else {
      EXPECT_TRUE(logs.empty());
    }
  }
}
