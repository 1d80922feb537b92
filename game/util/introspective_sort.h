#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace Base {

// An introspective sort whose arrangement of equal elements is part of the contract:
// values that depend on the order of equal elements (attribute modifiers of the same
// order) must come out the same on every platform and with every standard library, so
// the algorithm is fixed here step for step instead of left to std::sort.
// `compare(a, b)` returns <0, 0 or >0.
//
// Up to 16 elements it is an insertion sort, except that 2 and 3 elements are put in
// order by compare-and-swap, which can reverse equal elements; longer ranges are
// partitioned around a median of three, and a heap sort takes over past the depth limit.
template <class T, class Compare>
void IntrospectiveSort(std::vector<T>& keys, Compare&& compare) {
  const int length = static_cast<int>(keys.size());
  if (length < 2) return;

  auto swapIfGreater = [&](int a, int b) {
    if (a != b && compare(keys[a], keys[b]) > 0) std::swap(keys[a], keys[b]);
  };
  auto swapAt = [&](int a, int b) {
    if (a != b) std::swap(keys[a], keys[b]);
  };
  auto insertionSort = [&](int lo, int hi) {
    for (int i = lo; i < hi; ++i) {
      int j = i;
      T t = std::move(keys[i + 1]);
      while (j >= lo && compare(t, keys[j]) < 0) {
        keys[j + 1] = std::move(keys[j]);
        --j;
      }
      keys[j + 1] = std::move(t);
    }
  };
  auto downHeap = [&](int i, int n, int lo) {
    T d = std::move(keys[lo + i - 1]);
    while (i <= n / 2) {
      int child = 2 * i;
      if (child < n && compare(keys[lo + child - 1], keys[lo + child]) < 0) ++child;
      if (!(compare(d, keys[lo + child - 1]) < 0)) break;
      keys[lo + i - 1] = std::move(keys[lo + child - 1]);
      i = child;
    }
    keys[lo + i - 1] = std::move(d);
  };
  auto heapSort = [&](int lo, int hi) {
    const int n = hi - lo + 1;
    for (int i = n / 2; i >= 1; --i) downHeap(i, n, lo);
    for (int i = n; i > 1; --i) {
      swapAt(lo, lo + i - 1);
      downHeap(1, i - 1, lo);
    }
  };
  auto pickPivotAndPartition = [&](int lo, int hi) {
    const int middle = lo + ((hi - lo) >> 1);
    swapIfGreater(lo, middle);
    swapIfGreater(lo, hi);
    swapIfGreater(middle, hi);
    T pivot = keys[middle];
    swapAt(middle, hi - 1);
    int left = lo;
    int right = hi - 1;
    while (left < right) {
      while (compare(keys[++left], pivot) < 0) {
      }
      while (compare(pivot, keys[--right]) < 0) {
      }
      if (left >= right) break;
      swapAt(left, right);
    }
    swapAt(left, hi - 1);
    return left;
  };

  struct Frame {
    int lo, hi, depthLimit;
  };
  int floorLog2PlusOne = 0;
  for (int n = length; n >= 1; n /= 2) ++floorLog2PlusOne;

  // The parts are disjoint, so the order in which they are visited does not matter;
  // an explicit stack keeps the depth off the call stack.
  std::vector<Frame> stack{{0, length - 1, 2 * floorLog2PlusOne}};
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    while (f.hi > f.lo) {
      const int size = f.hi - f.lo + 1;
      if (size <= 16) {
        if (size == 2) {
          swapIfGreater(f.lo, f.hi);
        } else if (size == 3) {
          swapIfGreater(f.lo, f.hi - 1);
          swapIfGreater(f.lo, f.hi);
          swapIfGreater(f.hi - 1, f.hi);
        } else {
          insertionSort(f.lo, f.hi);
        }
        break;
      }
      if (f.depthLimit == 0) {
        heapSort(f.lo, f.hi);
        break;
      }
      --f.depthLimit;
      const int p = pickPivotAndPartition(f.lo, f.hi);
      // The right part is sorted first and completely, then the left part.
      stack.push_back({f.lo, p - 1, f.depthLimit});
      stack.push_back({p + 1, f.hi, f.depthLimit});
      break;
    }
  }
}

}  // namespace Base
