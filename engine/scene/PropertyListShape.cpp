#include "engine/scene/PropertyListShape.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace eng {
namespace {

using Shape = PropertyListShape;

constexpr std::string_view kBinaryMagic = "bplist00";

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Inside markup the scan skips, a '<' or '>' would be where readers may disagree on where the
// markup ends (one honours quotes, another does not); an odd number of double quotes too.
bool plainInside(std::string_view region) {
  return region.find_first_of("<>") == std::string_view::npos &&
         std::count(region.begin(), region.end(), '"') % 2 == 0;
}

Shape scanXml(std::string_view text, int maxDepth, size_t maxValues) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
  size_t at = 0;
  while (at < text.size() && isSpace(text[at])) ++at;
  if (at == text.size() || text[at] != '<') return Shape::NotAPropertyList;

  // Names of the open elements: no more than maxDepth, so the scan's memory stays small too.
  std::vector<std::string_view> open;
  size_t values = 0;
  // Markup that ends at `close` (searched from `from`); false when it never ends or is not plain.
  auto skip = [&](size_t from, std::string_view close) {
    const size_t end = text.find(close, from);
    if (end == std::string_view::npos || !plainInside(text.substr(from, end - from))) return false;
    at = end + close.size();
    return true;
  };
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<?")) {
      if (!skip(at + 2, "?>")) return Shape::NotAPropertyList;
    } else if (rest.starts_with("<!--")) {
      if (!skip(at + 4, "-->")) return Shape::NotAPropertyList;
    } else if (rest.starts_with("<![CDATA[")) {
      if (!skip(at + 9, "]]>")) return Shape::NotAPropertyList;
    } else if (rest.starts_with("<!DOCTYPE")) {
      // An external DTD only: an internal subset ('[') holds markup of its own.
      const size_t end = text.find('>', at);
      if (end == std::string_view::npos) return Shape::NotAPropertyList;
      const std::string_view inside = text.substr(at + 9, end - at - 9);
      if (inside.find('[') != std::string_view::npos || !skip(at + 9, ">"))
        return Shape::NotAPropertyList;
    } else if (rest.starts_with("<!")) {
      return Shape::NotAPropertyList;
    } else {
      const size_t end = text.find('>', at);
      if (end == std::string_view::npos) return Shape::NotAPropertyList;
      std::string_view tag = text.substr(at + 1, end - at - 1);
      if (!plainInside(tag)) return Shape::NotAPropertyList;
      at = end + 1;
      const bool closing = tag.starts_with('/');
      if (closing) tag.remove_prefix(1);
      const bool empty = !closing && tag.ends_with('/');
      const std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
      if (name.empty()) return Shape::NotAPropertyList;
      if (closing) {
        // Only a closing tag that matches ends a level: counting any other would let a reader
        // that ignores it nest deeper than the scan saw.
        if (open.empty() || open.back() != name) return Shape::NotAPropertyList;
        open.pop_back();
        continue;
      }
      if (static_cast<int>(open.size()) >= maxDepth) return Shape::TooDeep;
      if (++values > maxValues) return Shape::TooManyValues;
      if (!empty) open.push_back(name);
    }
  }
  return Shape::Within;
}

// ---- Binary property lists ------------------------------------------------------------------
// Layout: "bplist00", the objects, a table of their offsets, and a 32-byte trailer giving the
// sizes of offsets and references, the number of objects, the top object and where the table is.
// Only arrays (0xA), sets (0xC) and dictionaries (0xD, keys then values) refer to other objects.

class BinaryList {
 public:
  explicit BinaryList(std::span<const uint8_t> b) : b_(b) {}

  bool readTrailer() {
    if (b_.size() < kBinaryMagic.size() + 32) return false;
    const size_t t = b_.size() - 32;
    offsetSize_ = b_[t + 6];
    refSize_ = b_[t + 7];
    objects_ = number(t + 8, 8);
    top_ = number(t + 16, 8);
    table_ = number(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    if (objects_ < 1 || top_ >= objects_ || table_ < kBinaryMagic.size() || table_ > t)
      return false;
    return objects_ <= (t - table_) / offsetSize_;  // the whole table lies before the trailer
  }

  uint64_t objectCount() const { return objects_; }
  uint64_t top() const { return top_; }

  struct Object {
    bool valid = false;
    uint64_t refs = 0;  // references it holds
    uint64_t refsAt = 0;
  };

  Object object(uint64_t index) const {
    Object o;
    const uint64_t at = number(table_ + index * offsetSize_, offsetSize_);
    if (at < kBinaryMagic.size() || at >= table_) return o;
    const uint8_t marker = b_[at];
    const int kind = marker >> 4;
    if (kind != 0xA && kind != 0xC && kind != 0xD) {
      o.valid = true;  // no references: its size is the reader's business, bounded by the file
      return o;
    }
    uint64_t count = marker & 0x0F;
    uint64_t next = at + 1;
    if (count == 0x0F) {
      // The count follows as an integer object of 1, 2, 4 or 8 bytes.
      if (next >= table_ || (b_[next] >> 4) != 0x1 || (b_[next] & 0x0F) > 3) return o;
      const unsigned size = 1u << (b_[next] & 0x0F);
      if (next + 1 + size > table_) return o;
      count = number(next + 1, size);
      next += 1 + size;
    }
    const uint64_t refs = kind == 0xD ? count * 2 : count;
    if (count > table_ || refs > (table_ - next) / refSize_) return o;
    o.valid = true;
    o.refs = refs;
    o.refsAt = next;
    return o;
  }

  uint64_t reference(const Object& o, uint64_t i) const {
    return number(o.refsAt + i * refSize_, refSize_);
  }

 private:
  uint64_t number(uint64_t at, unsigned size) const {
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v = (v << 8) | b_[at + i];
    return v;
  }

  std::span<const uint8_t> b_;
  unsigned offsetSize_ = 0, refSize_ = 0;
  uint64_t objects_ = 0, top_ = 0, table_ = 0;
};

Shape scanBinary(std::span<const uint8_t> bytes, int maxDepth, size_t maxValues) {
  BinaryList list(bytes);
  if (!list.readTrailer()) return Shape::NotAPropertyList;
  // Per object: not seen, on the current path, or done with its height (levels from it down to
  // its deepest value) and the number of values it expands to (itself and every copy below it,
  // saturated just above the bound). So each object is walked once, however often it is shared.
  enum : uint8_t { kNew, kOnPath, kDone };
  std::vector<uint8_t> state(list.objectCount(), kNew);
  std::vector<int> height(list.objectCount(), 0);
  std::vector<size_t> expanded(list.objectCount(), 0);
  struct Frame {
    uint64_t index;
    BinaryList::Object object;
    uint64_t nextRef = 0;
    int height = 1;
    size_t values = 1;
  };
  auto add = [&](size_t a, size_t b) { return std::min(a + b, maxValues + 1); };
  std::vector<Frame> path;
  // Enters an object one level below the path; false when that breaks a bound.
  Shape broken = Shape::Within;
  auto enter = [&](uint64_t index) {
    if (static_cast<int>(path.size()) >= maxDepth) {
      broken = Shape::TooDeep;
      return false;
    }
    BinaryList::Object o = list.object(index);
    if (!o.valid) {
      broken = Shape::NotAPropertyList;
      return false;
    }
    state[index] = kOnPath;
    path.push_back({index, o});
    return true;
  };
  if (!enter(list.top())) return broken;
  while (!path.empty()) {
    Frame& f = path.back();
    if (f.nextRef == f.object.refs) {
      const uint64_t index = f.index;
      state[index] = kDone;
      height[index] = f.height;
      expanded[index] = f.values;
      path.pop_back();
      if (expanded[index] > maxValues) return Shape::TooManyValues;
      if (!path.empty()) {
        path.back().height = std::max(path.back().height, height[index] + 1);
        path.back().values = add(path.back().values, expanded[index]);
      }
      continue;
    }
    const uint64_t child = list.reference(f.object, f.nextRef++);
    if (child >= list.objectCount() || state[child] == kOnPath) return Shape::NotAPropertyList;
    if (state[child] == kDone) {
      // Shared: what lies below it is known, but here it may hang deeper than where it was seen.
      if (static_cast<int>(path.size()) + height[child] > maxDepth) return Shape::TooDeep;
      f.height = std::max(f.height, height[child] + 1);
      f.values = add(f.values, expanded[child]);
      if (f.values > maxValues) return Shape::TooManyValues;
      continue;
    }
    if (!enter(child)) return broken;
  }
  return Shape::Within;
}

}  // namespace

PropertyListShape checkPropertyListShape(std::span<const uint8_t> bytes, int maxDepth,
                                         size_t maxValues) {
  if (bytes.size() >= kBinaryMagic.size() &&
      std::memcmp(bytes.data(), kBinaryMagic.data(), kBinaryMagic.size()) == 0)
    return scanBinary(bytes, maxDepth, maxValues);
  return scanXml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 maxDepth, maxValues);
}

}  // namespace eng
