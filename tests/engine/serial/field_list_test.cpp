/*
 * Exercises one field list, declared once per struct, through two ways of reading it and one of
 * writing. Overwrite follows asset rules: enumerations as numbers, and unknown members ignored
 * unless strict. ReadAuthored follows scene rules: enumeration names accepted too, unknown members
 * refused, and problems worded differently. Both judge the whole input before changing the struct,
 * and Compact turns a Hive into text so a test can compare all its fields at once. The last tests
 * cover the JSON parsing and writing beneath.
 */
#include "engine/core/field_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/serial/json_text.h"

namespace {
// The order fixes the stored numbers: Calm is 0 and Busy is 1, the value the tests expect in the
// JSON.
BEELINE_ENUM(Mood, int, Calm, Busy)

struct Flower {
  std::string Kind = "rose";
  int Petals = 5;
  static void Fields(engine::FieldList<Flower>& f) { f.Add("Kind", &Flower::Kind).Add("Petals", &Flower::Petals); }
};

// Tests rely on these defaults to tell an absent member from one that was read. Busy is not the
// zero value, so a State lost in writing would show.
struct Hive {
  std::string Name = "hive";
  bool Open = true;
  double Honey = 1.5;
  float Wax = 0.25f;
  Mood State = Mood::Busy;
  std::vector<Flower> Field;
  Flower Favourite;
  static void Fields(engine::FieldList<Hive>& f) {
    f.Add("Name", &Hive::Name)
        .Add("Open", &Hive::Open)
        .Add("Honey", &Hive::Honey)
        .Add("Wax", &Hive::Wax)
        .Add("State", &Hive::State)
        .Add("Field", &Hive::Field)
        .Add("Favourite", &Hive::Favourite);
  }
};
using Codec = engine::FieldCodec<Hive>;

// Overwrites like the data-asset serializer: all members judged first, then applied.
std::optional<std::string> Overwrite(Hive& hive, std::string_view text, bool strict = false) {
  auto data = engine::ParseJsonObject(text);
  if (!data) return data.error();
  return engine::OverwriteFields(*data, hive, engine::FieldUse::Asset(strict));
}

// Reads like a template reads an authored struct.
std::optional<std::string> ReadAuthored(Hive& hive, std::string_view text) {
  // Throws on malformed text, unlike ParseJsonObject, so callers pass valid JSON.
  auto data = nlohmann::json::parse(text);
  // Read runs only after Check has accepted everything, which keeps the Hive unchanged when a
  // problem is returned.
  if (auto problem = Codec::Check(data, engine::FieldUse::Scene())) return problem;
  engine::ReadContext ctx;
  Codec::Read(data, hive, ctx);
  return std::nullopt;
}

std::string Compact(const Hive& hive) { return engine::JsonToText(Codec::Write(hive), engine::JsonStyle::Compact); }
}  // namespace

TEST(FieldList, Write_GivesMembersInDeclarationOrderInBothStyles) {
  Hive hive;
  hive.Field = {{"tulip", 6}};
  EXPECT_EQ(Compact(hive),
            R"({"Name":"hive","Open":true,"Honey":1.5,"Wax":0.25,"State":1,"Field":[{"Kind":"tulip","Petals":6}],)"
            R"("Favourite":{"Kind":"rose","Petals":5}})");
  Flower flower;
  EXPECT_EQ(engine::JsonToText(engine::FieldCodec<Flower>::Write(flower), engine::JsonStyle::Indented),
            "{\n    \"Kind\": \"rose\",\n    \"Petals\": 5\n}");
}

TEST(FieldList, Overwrite_ReplacesPresentMembersKeepsAbsentOnesIgnoresUnknownOnes) {
  Hive hive;
  // Two flowers against one in the JSON: merging by position would leave two items, the first
  // still a tulip.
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

TEST(FieldList, Overwrite_WithAnyWrongMember_ChangesNothingAndSaysWhere) {
  struct Case {
    const char* json;
    const char* where;
  };
  // Name is valid in all but the null case and comes first, so applying members as they are read
  // would change it and be caught. 1e300 fits a double but not a float, and 4294967296 is 2^32,
  // one more than 32 bits can hold.
  const std::vector<Case> cases = {
      {R"({"Name":"new","Open":1})", "member \"Open\": expected true or false, found an integer"},
      {R"({"Name":"new","Honey":"lots"})", "member \"Honey\": expected a number, found a string"},
      {R"({"Name":"new","Wax":1e300})", "member \"Wax\": number out of range"},
      {R"({"Name":"new","Field":[{"Kind":"a"},{"Petals":"x"}]})", "member \"Field\": item 1: member \"Petals\""},
      {R"({"Name":"new","Field":{}})", "member \"Field\": expected a list"},
      {R"({"Name":"new","Favourite":[]})", "member \"Favourite\": expected an object"},
      {R"({"Name":"new","Field":[{"Petals":4294967296}]})", "integer out of range"},
      {R"({"Name":null})", "member \"Name\""},
      // Files hold an enumeration's number; its name is for templates only.
      {R"({"Name":"new","State":"Calm"})", "member \"State\": expected an integer, found a string"},
  };
  for (const auto& c : cases) {
    Hive hive;
    const std::string before = Compact(hive);
    auto problem = Overwrite(hive, c.json);
    // Stops the test before the dereference below if the text was accepted.
    ASSERT_TRUE(problem) << c.json;
    EXPECT_NE(problem->find(c.where), std::string::npos) << *problem;
    EXPECT_EQ(Compact(hive), before) << c.json;
  }
}

TEST(FieldList, StrictOverwrite_RefusesMembersThatNameNoField) {
  Hive hive;
  // The unknown member sits in a nested record, so strictness has to reach below the top level.
  auto problem = Overwrite(hive, R"({"Favourite":{"Colour":"red"}})", /*strict=*/true);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("unknown member \"Colour\""), std::string::npos) << *problem;
}

// The same list read as a template reads it: enumerations by name too, every unknown
// member refused, and the wording authors know.
TEST(FieldList, TemplateReading_OfTheSameList_TakesNamesAndWordsProblemsItsOwnWay) {
  Hive hive;
  ASSERT_EQ(ReadAuthored(hive, R"({"State":"Calm","Field":[{"Petals":2}]})"), std::nullopt);
  EXPECT_EQ(hive.State, Mood::Calm);
  ASSERT_EQ(hive.Field.size(), 1u);
  EXPECT_EQ(hive.Field[0].Petals, 2);
  // The same Hive is read again, so State must go from Calm back to Busy.
  ASSERT_EQ(ReadAuthored(hive, R"({"State":1})"), std::nullopt);
  EXPECT_EQ(hive.State, Mood::Busy);

  struct Case {
    const char* json;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {R"({"Open":1})", "member \"Open\": expected true or false, found a number"},
      {R"({"Name":true})", "member \"Name\": expected a string, found a boolean"},
      {R"({"Wax":1e300})", "member \"Wax\": the number 1e+300 is too large for this field"},
      {R"({"State":"Sleepy"})", "member \"State\": unknown member \"Sleepy\" (one of Calm, Busy)"},
      {R"({"Queen":"yes"})", "unknown member \"Queen\""},
      {R"({"Favourite":{"Colour":"red"}})", "member \"Favourite\": unknown member \"Colour\""},
  };
  for (const auto& c : cases) {
    Hive fresh;
    // Compares the whole message, not a part of it; text that was wrongly accepted shows up as
    // (read).
    EXPECT_EQ(ReadAuthored(fresh, c.json).value_or("(read)"), c.problem) << c.json;
  }
}

TEST(JsonText, ParseJsonObject_AcceptsOnlyAnObject) {
  // Covers no text, other kinds of value, cut text and anything after the object, a comment
  // included.
  for (const char* text : {"", "[1,2]", "\"text\"", "12", "{\"a\":", "{} {}", "{\"a\":1}//"}) {
    auto data = engine::ParseJsonObject(text);
    ASSERT_FALSE(data) << text;
    EXPECT_FALSE(data.error().empty()) << text;
  }
  EXPECT_TRUE(engine::ParseJsonObject(" {\"a\":1} "));
  auto integer = engine::ParseJsonObject("12");
  ASSERT_FALSE(integer);
  EXPECT_EQ(integer.error(), "the JSON is an integer, not an object");
}

// The byte 0xFF never occurs in UTF-8, and nlohmann's dump throws on such bytes by default. The
// expected bytes EF BF BD are U+FFFD, the replacement character.
TEST(JsonText, Write_ReplacesInvalidUtf8InsteadOfFailing) {
  Hive hive;
  hive.Name = "bad\xFFname";
  EXPECT_NE(Compact(hive).find("bad\xEF\xBF\xBDname"), std::string::npos);
}
