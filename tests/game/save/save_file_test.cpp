/*
 * Checks which strings IsPlainFileStem accepts as a file name, and that ProblemWith reports a
 * repeated entry name.
 */
#include "game/save/save_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SaveFile, IsPlainFileStem_AcceptsOnlyANameInsideTheSaveFolder) {
  struct Case {
    std::string name;
    bool plain;
  };
  // The NUL case passes its length of 3, because a string built from the bare literal would end at
  // the NUL and become the plain name "a".
  const std::vector<Case> cases = {
      {"MainSave", true},     {"Main Save.v2", true}, {"...", true},        {".hidden", true},
      {"", false},            {".", false},           {"..", false},        {"a/b", false},
      {"/etc/passwd", false}, {"..\\x", false},       {"trailing/", false}, {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Base::SaveFile::IsPlainFileStem(c.name), c.plain) << c.name;
}

TEST(SaveFile, ProblemWith_NamesTheDuplicateEntry) {
  auto problem = Base::SaveFile::ProblemWith("MainSave", {{"A", "1"}, {"B", "2"}, {"A", "3"}});
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("\"A\""), std::string::npos);
  // An entry with an empty name is no problem here.
  EXPECT_EQ(Base::SaveFile::ProblemWith("MainSave", {{"A", "1"}, {"", "2"}}), std::nullopt);
}
