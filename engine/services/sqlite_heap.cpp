#include "engine/services/sqlite_heap.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine {
namespace {
// Classes of 16 bytes to 64 KiB, at each power of two and half way between two: a block is
// never more than a half larger than asked for.
constexpr int kClasses = 25;
constexpr std::size_t kLargest = std::size_t{1} << 16;
// Before each block: its capacity and class. 16 bytes keep the block as aligned as the
// system's own.
constexpr std::size_t kHeader = 16;
struct Header {
  std::size_t capacity;
  int klass;  // -1: larger than every class, straight from the system
};
static_assert(sizeof(Header) <= kHeader);
struct FreeBlock {
  FreeBlock* next;
};

struct Heap {
  std::mutex mutex;
  FreeBlock* free[kClasses] = {};
  long long systemAllocations = 0;
  bool tried = false;
  bool installed = false;
};
Heap& TheHeap() {
  static Heap heap;
  return heap;
}

// The smallest class that holds `n` bytes, -1 past the largest.
int ClassOf(std::size_t n) {
  if (n <= 16) return 0;
  if (n > kLargest) return -1;
  // 2^k < n <= 2^(k+1): the class half way between, or the next power of two.
  const int k = 63 - __builtin_clzll(static_cast<unsigned long long>(n - 1));
  const std::size_t halfWay = (std::size_t{3} << k) >> 1;
  return n <= halfWay ? 2 * (k - 4) + 1 : 2 * (k + 1 - 4);
}
std::size_t CapacityOf(int klass) {
  const int k = 4 + klass / 2;
  return klass % 2 == 0 ? std::size_t{1} << k : std::size_t{3} << (k - 1);
}

Header* HeaderOf(void* block) { return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader); }

void* FromSystem(std::size_t capacity, int klass) {
  void* raw = std::malloc(kHeader + capacity);
  if (!raw) return nullptr;
  ++TheHeap().systemAllocations;
  auto* header = static_cast<Header*>(raw);
  header->capacity = capacity;
  header->klass = klass;
  return static_cast<char*>(raw) + kHeader;
}

void* Malloc(int bytes) {
  if (bytes <= 0) return nullptr;
  const auto n = static_cast<std::size_t>(bytes);
  const int klass = ClassOf(n);
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  if (klass < 0) return FromSystem(n, -1);
  if (FreeBlock* block = heap.free[klass]) {
    heap.free[klass] = block->next;
    return block;
  }
  return FromSystem(CapacityOf(klass), klass);
}

void Free(void* block) {
  if (!block) return;
  Header* header = HeaderOf(block);
  if (header->klass < 0) {
    std::free(header);
    return;
  }
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = heap.free[header->klass];
  heap.free[header->klass] = freed;
}

void* Realloc(void* block, int bytes) {
  if (!block) return Malloc(bytes);
  if (bytes <= 0) {
    Free(block);
    return nullptr;
  }
  const std::size_t capacity = HeaderOf(block)->capacity;
  if (static_cast<std::size_t>(bytes) <= capacity) return block;
  void* moved = Malloc(bytes);
  if (!moved) return nullptr;  // SQLite keeps the old block, as with the system's realloc
  std::memcpy(moved, block, capacity);
  Free(block);
  return moved;
}

int Size(void* block) { return block ? static_cast<int>(HeaderOf(block)->capacity) : 0; }

int Roundup(int bytes) {
  const int klass = ClassOf(static_cast<std::size_t>(bytes < 0 ? 0 : bytes));
  return klass < 0 ? (bytes + 7) & ~7 : static_cast<int>(CapacityOf(klass));
}

int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}
}  // namespace

bool SqliteHeap::Install() {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  if (heap.tried) return heap.installed;
  heap.tried = true;
  static const sqlite3_mem_methods methods{Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
  heap.installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
  return heap.installed;
}

bool SqliteHeap::Installed() {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  return heap.installed;
}

long long SqliteHeap::SystemAllocations() {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  return heap.systemAllocations;
}

std::size_t SqliteHeap::ClassCapacity(std::size_t bytes) {
  const int klass = ClassOf(bytes);
  return klass < 0 ? bytes : CapacityOf(klass);
}

}  // namespace engine
