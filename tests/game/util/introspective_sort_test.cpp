/*
 * Sorts integer keys paired with their starting positions, so a test can see both the resulting
 * order and where each element went. One test compares the sorted keys with those from std::sort
 * and checks that the positions still form a full set. The other pins the exact positions of equal
 * keys, which a change in the algorithm could alter while the keys still come out sorted.
 */
#include "game/util/introspective_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {
using Item = std::pair<int, int>;  // key, position before sorting
int ByKey(const Item& a, const Item& b) { return a.first < b.first ? -1 : (a.first > b.first ? 1 : 0); }

std::vector<Item> Numbered(const std::vector<int>& keys) {
  std::vector<Item> items;
  for (int i = 0; i < static_cast<int>(keys.size()); ++i) items.push_back({keys[i], i});
  return items;
}
std::vector<int> Positions(const std::vector<Item>& items) {
  std::vector<int> out;
  for (auto& i : items) out.push_back(i.second);
  return out;
}
}  // namespace

TEST(IntrospectiveSort, SortsEveryShapeOfInput) {
  std::mt19937 random(12345);
  for (int n : {0, 1, 2, 3, 4, 15, 16, 17, 18, 31, 64, 100, 1000, 5000}) {
    for (int shape = 0; shape < 5; ++shape) {
      std::vector<int> keys(n);
      for (int i = 0; i < n; ++i) {
        switch (shape) {
          case 0: keys[i] = static_cast<int>(random() % 1000); break;
          case 1: keys[i] = static_cast<int>(random() % 3); break;  // many equal keys
          case 2: keys[i] = i; break;
          case 3: keys[i] = n - i; break;
          // For n = 4 this gives 0, 1, 2, 1: rising to the middle, then falling.
          default: keys[i] = i < n / 2 ? i : n - i; break;  // organ pipe
        }
      }
      auto items = Numbered(keys);
      Base::IntrospectiveSort(items, ByKey);
      std::sort(keys.begin(), keys.end());
      std::vector<int> sortedKeys;
      for (auto& i : items) sortedKeys.push_back(i.first);
      EXPECT_EQ(sortedKeys, keys) << "n " << n << " shape " << shape;
      auto positions = Positions(items);
      std::sort(positions.begin(), positions.end());
      // Once sorted, the positions must read 0 to n - 1. Comparing keys alone would miss one of
      // two equal elements being copied over the other.
      for (int i = 0; i < n; ++i) ASSERT_EQ(positions[i], i) << "an element was lost or doubled";
    }
  }
}

TEST(IntrospectiveSort, EqualKeys_EndWhereCompareAndSwapLeavesThem) {
  struct Case {
    std::vector<int> keys;
    std::vector<int> positions;
  };
  const Case cases[] = {
      {{1, 1}, {0, 1}},
      {{1, 1, 1}, {0, 1, 2}},
      {{1, 1, 0}, {2, 1, 0}},        // the two 1s are reversed
      {{1, 2, 1}, {0, 2, 1}},
      {{2, 1, 1}, {1, 2, 0}},
      {{1, 1, 1, 0}, {3, 0, 1, 2}},  // four elements: insertion, stable
      // Seventeen: partitioned around the median of three before the parts are sorted.
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
       {16, 14, 13, 12, 11, 10, 9, 15, 8, 6, 5, 4, 3, 2, 1, 7, 0}},
  };
  for (const Case& c : cases) {
    auto items = Numbered(c.keys);
    Base::IntrospectiveSort(items, ByKey);
    EXPECT_EQ(Positions(items), c.positions) << "keys of size " << c.keys.size();
  }
}
