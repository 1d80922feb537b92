#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/template.h"

namespace Base {

// One level of the level lists: its resource name ("Levels/MainLevels/Level01"), read
// and checked the first time the level is used, so the lists cost only their names at
// boot. It can also stand for a template made elsewhere (a benchmark's longer track).
// Copies name the same level; reading goes through the resource cache, so each file is
// parsed once however many copies use it.
class LevelSource {
 public:
  LevelSource() = default;
  LevelSource(std::nullptr_t) {}  // NOLINT: a missing level, as a null template was
  explicit LevelSource(std::string resource)
      : resource_(resource.empty() ? nullptr : std::make_shared<const std::string>(std::move(resource))) {}
  template <class T, class = std::enable_if_t<std::is_convertible_v<T*, const engine::Template*>>>
  LevelSource(std::shared_ptr<T> parsed) : parsed_(std::move(parsed)) {}  // NOLINT

  // The parsed level. Throws DataError naming file, object path and field when its data
  // is broken; a missing file is a DataError too.
  const engine::Template& get() const;
  const engine::Template& operator*() const { return get(); }
  const engine::Template* operator->() const { return &get(); }

  explicit operator bool() const { return resource_ || parsed_; }
  bool operator==(const LevelSource& other) const;
  bool operator==(std::nullptr_t) const { return !*this; }

  const std::string& resource() const {
    static const std::string none;
    return resource_ ? *resource_ : none;
  }
  // The file name without extension ("Level01"), the lists' sort key; never reads the file.
  std::string name() const;

 private:
  // Shared by the copies, so that passing a level along (as the level's end does when
  // it notes the next one) allocates nothing.
  std::shared_ptr<const std::string> resource_;
  mutable std::shared_ptr<const engine::Template> parsed_;
};

}  // namespace Base
