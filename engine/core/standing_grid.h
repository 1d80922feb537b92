#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/transform.h"

namespace engine {

// Transforms that systems test against a view every frame (animators, wings), kept so that
// a frame visits only those near the view: a transform that has stood still for a while sits
// in a cell of a grid on the ground plane with its position kept beside it; one that moves
// is on a short list tested every time. A standing transform's first move (its own or an
// ancestor's) is told through its index watcher, and takes it off the grid before the next
// visit, so a visit sees every transform at the position it reads at that moment.
// The same transform tracked twice (an animator and the wings under it) is one entry.
class StandingGrid final : public Transform::Watcher {
 public:
  static constexpr float kCellSize = 96.0f;
  // Frames without a change before a moving transform stands again.
  static constexpr std::int64_t kStillFrames = 16;
  static constexpr std::uint32_t kNone = 0xffffffffu;

  // Where a visit looks: within `radius` of `centre` and no further than `behind` back from
  // the plane through it facing `forward`. `everything` visits every entry.
  struct Region {
    bool everything = true;
    glm::vec3 centre{0.0f}, forward{0.0f, 0.0f, 1.0f};
    float radius = 0.0f, behind = 0.0f;
  };

  StandingGrid() = default;
  StandingGrid(const StandingGrid&) = delete;
  StandingGrid& operator=(const StandingGrid&) = delete;
  ~StandingGrid() { Clear(); }

  // Starts (or shares) the tracking of `t` for a kind of user (one bit of eight: each
  // system that visits takes one); the id stays the entry's until its last Untrack.
  std::uint32_t Track(Transform& t, std::uint8_t kind = 1);
  void Untrack(std::uint32_t id, std::uint8_t kind = 1);
  // Lets go of every transform (their watchers too), for a world being torn down.
  void Clear();
  // Room, before a level's frames, for what they will stand: a cell at the place of every
  // entry tracked now, with room for the entries there, and the lists for `more` entries
  // tracked later (and for as many to stand in any one cell), so standing and tracking in
  // the frames allocate nothing.
  void Reserve(std::size_t more);

  // Once a frame before the visits: moving entries that stood still long enough stand.
  void Settle(std::int64_t frame);

  // Calls f(id, position) for every entry in `region` (and some just outside it: the
  // caller makes the exact test on the position), each at most once.
  // Only entries tracked for one of `kinds` are visited.
  template <class F>
  void Visit(const Region& region, F&& f) {
    Visit(region, 0xff, f);
  }
  template <class F>
  void Visit(const Region& region, std::uint8_t kinds, F&& f) {
    Visit(region, kinds, 0, f);
  }
  // The same, leaving out entries tracked for one of `without` as well (another system's
  // visit has looked at those already).
  template <class F>
  void Visit(const Region& region, std::uint8_t kinds, std::uint8_t without, F&& f) {
    auto wanted = [&](std::uint8_t k) { return (k & kinds) != 0 && (k & without) == 0; };
    LeaveCells();
    ++pass_;
    visited_ = 0;
    for (std::size_t i = 0; i < moving_.size(); ++i) {
      const Entry& e = entries_[moving_[i]];
      if (wanted(e.kinds)) Call(moving_[i], e.transform->position(), f);
    }
    for (std::uint32_t c : CellsOf(region)) {
      // By index: what a visit does may tell the grid of moves, never add or remove.
      const std::vector<Spot>& spots = cells_[c].spots;
      for (std::size_t i = 0; i < spots.size(); ++i) {
        if (!wanted(spots[i].kinds)) continue;
        const Entry& e = entries_[spots[i].id];
        Call(spots[i].id, e.queued ? e.transform->position() : spots[i].position, f);
      }
    }
    // Standing entries moved by the visit itself, in cells it had passed or never reached:
    // each is looked at once, where it is now.
    for (std::size_t i = 0; i < moved_.size(); ++i) {
      const std::uint32_t id = moved_[i];
      if (!LeaveCell(id)) continue;
      if (entries_[id].visitPass != pass_ && wanted(entries_[id].kinds)) Call(id, entries_[id].transform->position(), f);
    }
    moved_.clear();
  }

  std::size_t size() const { return entries_.size() - free_.size(); }
  // The entries the grid has room for: ids below it are made without allocating.
  std::size_t room() const { return entries_.capacity(); }
  // Entries tracked for `kind` and not for `without` (one bit each), so a visit of those
  // alone can be skipped when there are none.
  std::size_t CountWithout(std::uint8_t kind, std::uint8_t without) const { return without_[PairOf(kind, without)]; }
  std::size_t movingCount() const { return moving_.size(); }
  // Entries the last visit looked at (standing ones in its cells, and the moving ones).
  std::size_t visitedLastTime() const { return visited_; }

  void TransformMoved(std::uint32_t id) override;

 private:
  enum class State : std::uint8_t { Free, Moving, Standing };
  struct Entry {
    Transform* transform = nullptr;
    std::array<std::uint16_t, 8> refs{};  // by kind
    std::uint8_t kinds = 0;               // the kinds with a ref
    State state = State::Free;
    bool queued = false;  // in moved_, waiting to leave its cell
    std::uint32_t slot = 0;  // place in moving_ or in its cell
    std::int64_t cell = 0;
    std::uint64_t checkStamp = 0;  // the change stamp when last found moving
    std::int64_t checkFrame = 0;   // when to look again
    std::uint32_t visitPass = 0;
  };
  struct Spot {
    glm::vec3 position;
    std::uint32_t id;
    std::uint8_t kinds;
  };
  struct Cell {
    std::int64_t key;
    int ix, iz;
    float yMin, yMax;
    std::vector<Spot> spots;
  };
  template <class F>
  void Call(std::uint32_t id, const glm::vec3& p, F& f) {
    entries_[id].visitPass = pass_;
    ++visited_;
    f(id, p);
  }
  // The cells that may hold something of the region, kept for the next visit of the same
  // region while no entry stood meanwhile (the frame's passes share one view).
  const std::vector<std::uint32_t>& CellsOf(const Region& region);
  bool CellInRegion(const Cell& cell, const Region& region) const;
  // The cells near a circle wider than the view's that hold something, found by a search
  // through the columns of cells and kept while the view's circle stays inside it and
  // nothing stands in a cell that was empty: a view moves a little each frame, and testing
  // the few kept cells costs much less than searching again.
  bool NearCellsHold(const Region& region) const;
  void FindNearCells(const Region& region);
  void LeaveCells();
  bool LeaveCell(std::uint32_t id);  // false when the entry was not waiting to leave
  void Stand(std::uint32_t id);
  void StartMoving(std::uint32_t id, std::int64_t frame);
  void TakeOffList(std::uint32_t id);
  void TakeOffCell(std::uint32_t id);
  bool StillSince(const Transform& t, std::uint64_t stamp) const;
  void KindsChanged(std::uint32_t id);
  void CountKinds(std::uint8_t was, std::uint8_t now);
  static std::size_t PairOf(std::uint8_t kind, std::uint8_t without) {
    return static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(kind)) & 7) * 8 +
           static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(without)) & 7);
  }
  std::vector<Cell>::iterator FindCell(std::int64_t key);
  static std::int64_t CellKey(int ix, int iz);
  static int CellOf(float v);

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;
  // By pair of kinds (PairOf): the entries with the first and without the second.
  std::array<std::uint32_t, 64> without_{};
  std::vector<std::uint32_t> moving_;
  std::vector<std::uint32_t> moved_;  // standing entries told of a move
  std::vector<Cell> cells_;           // by key: column (x) first, then z
  std::vector<std::uint32_t> regionCells_;
  Region region_;
  bool regionKnown_ = false;
  // How much wider than a view the kept circle is: a camera flying at the bee's pace crosses
  // it in a few seconds.
  static constexpr float kNearSlack = kCellSize / 2.0f;
  std::vector<std::uint32_t> nearCells_;
  // Lists with room for the first cells made in the frames (where nothing stood before a
  // level began: the end dance's place), made with the room by Reserve.
  std::vector<std::vector<Spot>> spareSpots_;
  glm::vec2 nearCentre_{0.0f};
  float nearReach_ = 0.0f;
  bool nearKnown_ = false;  // cleared when a cell is made (the indices after it move)
  std::int64_t frame_ = 0;
  // No moving entry is due for a look before this frame (at most the earliest checkFrame),
  // so a Settle in between has nothing to do.
  std::int64_t nextCheck_ = kNever;
  static constexpr std::int64_t kNever = 0x7fffffffffffffffLL;
  std::uint32_t pass_ = 0;
  std::size_t visited_ = 0;
};

}  // namespace engine
