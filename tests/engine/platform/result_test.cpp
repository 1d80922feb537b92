#include "engine/platform/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {
using engine::Fail;
using engine::Result;

struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {};

Result<int> Half(int n) {
  if (n % 2) return Fail(std::to_string(n) + " is odd");
  return n / 2;
}
}  // namespace

// It reads as an optional does: true with a value, false with a reason; a value of the
// same type as the reason (a string read from a file) is still a value.
TEST(Result, HoldsAValueOrAReason_AndIsTrueOnlyWithAValue) {
  auto half = Half(8);
  ASSERT_TRUE(half);
  EXPECT_EQ(*half, 4);
  auto odd = Half(3);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error(), "3 is odd");
  EXPECT_EQ(odd.value_or(-1), -1);

  Result<std::string> text = std::string("");  // an empty value is a value
  EXPECT_TRUE(text);
  EXPECT_EQ(text, "");
  Result<std::string> none = Fail("no text");
  EXPECT_FALSE(none);
  EXPECT_FALSE(none == "no text") << "a reason never equals a value";
  Result<bool> no = false;  // a false value is a value
  EXPECT_TRUE(no);
  EXPECT_FALSE(*no);
}

// Reading the side it does not hold is misuse, said as such rather than read as garbage.
TEST(Result, ReadingTheSideItDoesNotHold_Throws) {
  auto half = Half(2);
  auto odd = Half(1);
  EXPECT_THROW((void)half.error(), std::logic_error);
  EXPECT_THROW((void)*odd, std::logic_error);
  EXPECT_THROW((void)odd.value(), std::logic_error);
}

// Values convert as they would be returned plainly (a derived owner for a base one), a
// reason of another type converts into the declared one, and a move-only value moves out.
TEST(Result, ConvertsValuesAndReasons_AndMovesOwnersOut) {
  Result<std::unique_ptr<Base>> owner = std::make_unique<Derived>();
  ASSERT_TRUE(owner);
  std::unique_ptr<Base> taken = std::move(*owner);
  EXPECT_NE(taken, nullptr);

  struct Why {
    int code;
    std::string message;
  };
  Result<int, Why> failed = Fail(Why{7, "seven"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, 7);
  Result<long> widened = Fail("from a literal");
  EXPECT_EQ(widened.error(), "from a literal");
}
