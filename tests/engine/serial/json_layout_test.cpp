/*
 * Covers the JsonLayout route between structs and JSON: SerializedFields lists the members, and
 * JsonCodec checks, reads and writes them from that list. Overwrite parses, checks and reads in
 * that order and returns at the first step that fails, so nothing is applied from refused text.
 * Compact gives both the output to compare with expected text and a snapshot of a Hive before and
 * after an overwrite.
 */
#include "engine/serial/json_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/serial/json_text.h"

namespace {
// A plain enum with no names attached; it is written as its number, so Busy appears as 1.
enum class Mood { Calm, Busy };

struct Flower {
  std::string Kind = "rose";
  int Petals = 5;
  static void SerializedFields(engine::JsonLayout<Flower>& f) { f.Add("Kind", &Flower::Kind).Add("Petals", &Flower::Petals); }
};

struct Hive {
  std::string Name = "hive";
  bool Open = true;
  double Honey = 1.5;
  float Wax = 0.25f;
  Mood State = Mood::Busy;
  std::vector<Flower> Field;
  Flower Favourite;
  // The order of these calls is the order of the members in the written text.
  static void SerializedFields(engine::JsonLayout<Hive>& f) {
    f.Add("Name", &Hive::Name)
        .Add("Open", &Hive::Open)
        .Add("Honey", &Hive::Honey)
        .Add("Wax", &Hive::Wax)
        .Add("State", &Hive::State)
        .Add("Field", &Hive::Field)
        .Add("Favourite", &Hive::Favourite);
  }
};
using Codec = engine::JsonCodec<Hive>;

// Overwrites like the data-asset serializer: all members judged first, then applied.
std::optional<std::string> Overwrite(Hive& hive, std::string_view text, bool strict = false) {
  auto data = engine::ParseJsonObject(text);
  if (!data) return data.error();
  // Check returns before Read touches the Hive; reading first would leave earlier members changed
  // when a later one is bad.
  if (auto problem = Codec::Check(*data, strict)) return problem;
  Codec::Read(*data, hive);
  return std::nullopt;
}

std::string Compact(const Hive& hive) { return engine::JsonToText(Codec::Write(hive), engine::JsonStyle::Compact); }
}  // namespace

TEST(JsonLayout, Write_GivesMembersInDeclarationOrderInBothStyles) {
  Hive hive;
  // Aggregate initialisation fills Flower in member order, so Kind has to stay declared before
  // Petals.
  hive.Field = {{"tulip", 6}};
  EXPECT_EQ(Compact(hive),
            R"({"Name":"hive","Open":true,"Honey":1.5,"Wax":0.25,"State":1,"Field":[{"Kind":"tulip","Petals":6}],)"
            R"("Favourite":{"Kind":"rose","Petals":5}})");
  Flower flower;
  EXPECT_EQ(engine::JsonToText(engine::JsonCodec<Flower>::Write(flower), engine::JsonStyle::Indented),
            "{\n    \"Kind\": \"rose\",\n    \"Petals\": 5\n}");
}

TEST(JsonLayout, Overwrite_ReplacesPresentMembersKeepsAbsentOnesIgnoresUnknownOnes) {
  Hive hive;
  // The old list is longer and differs from the defaults, so leftovers would show as a second item
  // or the kind tulip.
  hive.Field = {{"tulip", 6}, {"daisy", 20}};
  ASSERT_EQ(Overwrite(hive, R"({"Open":false,"Field":[{"Petals":3}],"Favourite":{"Petals":9},"Queen":"yes"})"),
            std::nullopt);
  EXPECT_EQ(hive.Name, "hive");
  EXPECT_FALSE(hive.Open);
  // A list is replaced whole; its elements start from their defaults.
  ASSERT_EQ(hive.Field.size(), 1u);
  EXPECT_EQ(hive.Field[0].Kind, "rose");
  EXPECT_EQ(hive.Field[0].Petals, 3);
  // A nested record is overwritten in place.
  EXPECT_EQ(hive.Favourite.Kind, "rose");
  EXPECT_EQ(hive.Favourite.Petals, 9);
}

TEST(JsonLayout, Overwrite_WithAnyWrongMember_ChangesNothingAndSaysWhere) {
  struct Case {
    const char* json;
    const char* where;
  };
  // The item index in a message counts from 0: the bad Petals is in the second flower and is
  // reported as item 1.
  const std::vector<Case> cases = {
      {R"({"Name":"new","Open":1})", "member \"Open\""},
      {R"({"Name":"new","Honey":"lots"})", "member \"Honey\""},
      {R"({"Name":"new","Wax":1e300})", "member \"Wax\": number out of range"},
      {R"({"Name":"new","Field":[{"Kind":"a"},{"Petals":"x"}]})", "member \"Field\": item 1: member \"Petals\""},
      {R"({"Name":"new","Field":{}})", "member \"Field\": expected a list"},
      {R"({"Name":"new","Favourite":[]})", "member \"Favourite\": expected an object"},
      {R"({"Name":"new","Field":[{"Petals":4294967296}]})", "integer out of range"},
      {R"({"Name":null})", "member \"Name\""},
  };
  for (const auto& c : cases) {
    Hive hive;
    // Taken from a fresh Hive per case, so one case cannot hide or cause a failure in the next.
    const std::string before = Compact(hive);
    auto problem = Overwrite(hive, c.json);
    ASSERT_TRUE(problem) << c.json;
    EXPECT_NE(problem->find(c.where), std::string::npos) << *problem;
    EXPECT_EQ(Compact(hive), before) << c.json;
  }
}

TEST(JsonLayout, StrictOverwrite_RefusesMembersThatNameNoField) {
  Hive hive;
  auto problem = Overwrite(hive, R"({"Favourite":{"Colour":"red"}})", /*strict=*/true);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("unknown member \"Colour\""), std::string::npos) << *problem;
}

TEST(JsonText, ParseJsonObject_AcceptsOnlyAnObject) {
  // A beginning that parses is not enough: {} {} holds two objects and the last text ends in a
  // comment, and both are refused.
  for (const char* text : {"", "[1,2]", "\"text\"", "12", "{\"a\":", "{} {}", "{\"a\":1}//"}) {
    auto data = engine::ParseJsonObject(text);
    ASSERT_FALSE(data) << text;
    EXPECT_FALSE(data.error().empty()) << text;
  }
  EXPECT_TRUE(engine::ParseJsonObject(" {\"a\":1} "));
}

TEST(JsonText, Write_ReplacesInvalidUtf8InsteadOfFailing) {
  Hive hive;
  // The escape ends at n, which is no hex digit, so the name holds the single byte 0xFF between
  // bad and name.
  hive.Name = "bad\xFFname";
  EXPECT_NE(Compact(hive).find("bad\xEF\xBF\xBDname"), std::string::npos);
}
