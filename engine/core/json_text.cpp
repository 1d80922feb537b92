/*
 * Parses JSON text into a document and, on failure, says where reading stopped. The parser feeds
 * its events to a reader that first updates a stack of open objects and arrays, then passes the
 * event to the library's builder. An error leaves as an exception with that stack still as it was,
 * so the place is read from it in the catch block.
 */
#include "engine/core/json_text.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

namespace {
// Builds the document as the library's own reader does, and keeps track of where it is,
// so that a number too large for any field (the reader refuses 1e400) is reported at
// its place like every other error.
class LocatingReader : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  using Dom = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
  // An open object or array: `index` counts the elements finished so far, which makes it the index
  // of the one being read; `key` is the last key seen.
  struct Frame {
    bool array;
    std::size_t index = 0;
    std::string key;
  };

 public:
  explicit LocatingReader(nlohmann::json& root) : Dom(root) {}
  bool null() { return Scalar(), Dom::null(); }
  bool boolean(bool v) { return Scalar(), Dom::boolean(v); }
  bool number_integer(number_integer_t v) { return Scalar(), Dom::number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return Scalar(), Dom::number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return Scalar(), Dom::number_float(v, s); }
  bool string(string_t& v) { return Scalar(), Dom::string(v); }
  bool start_object(std::size_t n) { return frames_.push_back({false}), Dom::start_object(n); }
  bool start_array(std::size_t n) { return frames_.push_back({true}), Dom::start_array(n); }
  bool key(string_t& k) { return frames_.back().key = k, Dom::key(k); }
  bool end_object() { return Close(), Dom::end_object(); }
  bool end_array() { return Close(), Dom::end_array(); }
  template <class Exception>
  bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
    // 406 is the library's id for a number out of range; the base call below then throws.
    if (e.id == 406) tooLarge_ = token;
    return Dom::parse_error(at, token, e);
  }

  const std::string& tooLarge() const { return tooLarge_; }
  // "/children/0/components/1" and "Speed" for the value being read.
  std::string where() const {
    std::string path;
    // The innermost frame is left out, so the path names the container: an error at "Speed" in
    // {"a":[{"Speed":1e400}]} gives "/a/0".
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i)
      path += "/" + (frames_[i].array ? std::to_string(frames_[i].index) : frames_[i].key);
    return path.empty() ? "(root)" : path;
  }
  std::string field() const {
    // Inside an array the nearest enclosing object's key is used.
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
      if (!it->array) return it->key;
    return "";
  }

 private:
  void Scalar() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }
  void Close() {
    // Popped first, so that the finished container counts as an element of its parent array.
    frames_.pop_back();
    Scalar();
  }
  std::vector<Frame> frames_;
  std::string tooLarge_;
};
}  // namespace

Result<nlohmann::json, JsonTextError> ParseJsonText(std::string_view text) {
  nlohmann::json data;
  LocatingReader reader(data);
  try {
    nlohmann::json::sax_parse(text, &reader);
  } catch (const nlohmann::json::exception& e) {
    return Fail(JsonTextError{reader.where(), reader.field(), reader.tooLarge(), e.what()});
  }
  return data;
}

}  // namespace engine
