#include "game/save/save_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/serial/single_string_stream.h"
#include "game/save/save_object.h"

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

// The save file an eight-level autopilot run leaves behind: read by today's code and
// written back, it keeps every byte (members, their order, the text of each value).
TEST(SaveFile, AFileOfAnEarlierRun_ReadsBackAndIsWrittenByteForByte) {
  const std::string text =
      R"({"SaveName":"MainSave","IsPermanent":false,"Created":false,"SaveCluster":[)"
      R"({"Name":"TutorialPlayed","Value":"1"},{"Name":"GameFinished","Value":"0"},)"
      R"({"Name":"PlayerLevel","Value":"6"},{"Name":"PreviewLevel","Value":"1"},)"
      R"({"Name":"PlayerCoin","Value":"42"},{"Name":"OwnedLooks","Value":"Classic,Meadow"},)"
      R"({"Name":"WornLook","Value":"Classic"}],"SaveEnumLocations":""})";
  const std::string bytes = engine::SingleStringStream::Write(text);
  ASSERT_EQ(bytes.size(), 388u);
  ASSERT_EQ(bytes.substr(0, 22), std::string("\x00\x01\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00\x00\x00\x00\x00\x06\x01\x00\x00\x00", 22));

  Base::SaveObject save;
  save.SaveName = "MainSave";
  save.Created = true;
  ASSERT_EQ(Base::SaveFile::Apply(bytes, save), std::nullopt);
  EXPECT_FALSE(save.Created);
  ASSERT_EQ(save.SaveCluster.size(), 7u);
  EXPECT_EQ(save.SaveCluster[4], (Base::DataHolder{"PlayerCoin", "42"}));
  EXPECT_EQ(Base::SaveFile::Encode(save), bytes);
}

// A file holding the wrong kind of value is refused whole, in the words the log has always used.
TEST(SaveFile, Apply_OfAWrongMember_SaysWhichAndChangesNothing) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {R"({"Created":1})", "member \"Created\": expected true or false, found an integer"},
      {R"({"SaveCluster":[{"Name":"A","Value":2.5}]})", "member \"SaveCluster\": item 0: member \"Value\": expected a string, found a number"},
      {R"({"SaveName":false})", "member \"SaveName\": expected a string, found true or false"},
  };
  for (const auto& c : cases) {
    Base::SaveObject save;
    save.SaveName = "MainSave";
    save.SaveCluster = {{"A", "1"}};
    EXPECT_EQ(Base::SaveFile::Apply(engine::SingleStringStream::Write(c.text), save).value_or("(read)"), c.problem);
    EXPECT_EQ(save.SaveCluster, (std::vector<Base::DataHolder>{{"A", "1"}})) << c.text;
  }
  // Members a later version may add are no fault in a file written at run time.
  Base::SaveObject save;
  save.SaveName = "MainSave";
  EXPECT_EQ(Base::SaveFile::Apply(engine::SingleStringStream::Write(R"({"Later":[1,2]})"), save), std::nullopt);
}
