// The shape scan that runs before a property-list reader: it must let every real definition
// through, count levels and values as a reader would build them, and refuse whatever readers
// might read differently from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/scene/ParticleDefinition.h"
#include "engine/scene/PropertyListShape.h"

namespace eng {
namespace {

using Bytes = std::vector<uint8_t>;
using Shape = PropertyListShape;

// Copies the string byte by byte, so characters above 0x7F, such as the byte order mark in decl,
// keep their bit pattern as uint8_t. A literal passed here ends at its first NUL.
Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// A count of zero or less gives an empty string.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A binary property list of ready-made objects: 2-byte offsets, 1-byte references.
Bytes binaryList(const std::vector<Bytes>& objects, uint64_t top = 0) {
  // The header is 8 bytes long, so object 0 starts at offset 8. With objects of 3, 2 and 1 bytes
  // the offsets are 8, 11 and 13, and the offset table starts at 14.
  Bytes out = text("bplist00");
  std::vector<size_t> offsets;
  for (const Bytes& o : objects) {
    offsets.push_back(out.size());
    out.insert(out.end(), o.begin(), o.end());
  }
  // Must be read before the loop below appends the table, since the trailer has to point at the
  // table's first byte.
  const uint64_t table = out.size();
  // Offsets are written high byte first in two bytes, so every object must start below 65536; a
  // larger offset would lose its upper bits.
  for (size_t at : offsets) {
    out.push_back(static_cast<uint8_t>(at >> 8));
    out.push_back(static_cast<uint8_t>(at));
  }
  // The reader finds everything from these last 32 bytes. Bytes 6 and 7 give the widths of an
  // offset and of a reference, and must agree with the two bytes written per offset above and the
  // single bytes that array() writes.
  Bytes trailer(32, 0);
  trailer[6] = 2;
  trailer[7] = 1;
  // Three big-endian 64-bit numbers: object count, index of the top object, table position. At i =
  // 0 the shift is 56 and takes the highest byte, at i = 7 it is 0; a count of 3 therefore sets
  // only trailer[15].
  for (int i = 0; i < 8; ++i) {
    trailer[8 + i] = static_cast<uint8_t>(uint64_t{objects.size()} >> (56 - 8 * i));
    trailer[16 + i] = static_cast<uint8_t>(top >> (56 - 8 * i));
    trailer[24 + i] = static_cast<uint8_t>(table >> (56 - 8 * i));
  }
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

// An array of the given objects; from 15 references on the count follows as an integer object.
Bytes array(const std::vector<uint8_t>& refs) {
  Bytes o;
  // The low four bits hold the count, and the value 15 there announces a separate integer, so 14
  // is the largest count that fits inline.
  if (refs.size() < 15) {
    o.push_back(static_cast<uint8_t>(0xA0 | refs.size()));
  } else {
    // 0x10 marks a one-byte integer, so this form holds at most 255 references. Twenty references
    // begin AF 10 14.
    o = {0xAF, 0x10, static_cast<uint8_t>(refs.size())};
  }
  o.insert(o.end(), refs.begin(), refs.end());
  return o;
}
const Bytes kTrue = {0x09};
const Bytes kKey = {0x51, 'k'};

TEST(PropertyListShape, EveryDefinitionOfTheGameIsWithinTheBounds) {
  // Counts the definitions checked, so that a folder without any fails the test instead of passing
  // it unexamined.
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(TS_SOURCE_DIR "/assets")) {
    if (e.path().extension() != ".plist") continue;
    std::ifstream in(e.path(), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. A file that could not be opened gives no bytes, which the scan reports as
    // NotAPropertyList.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(
        checkPropertyListShape(bytes, kMaxParticleDefinitionDepth, kMaxParticleDefinitionValues),
        Shape::Within)
        << e.path();
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

TEST(PropertyListShape, CountsLevelsAndValuesAndRefusesWhatReadersMightReadOtherwise) {
  struct Case {
    const char* name;
    Bytes bytes;
    Shape expected;
  };
  // Bounds for every case: 3 levels, 8 values.
  const std::string decl =
      "\xEF\xBB\xBF <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
      "\"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
  // In the text cases the plist element itself takes a level and a value: plist, array and six
  // true elements make eight. In binary the top object is the first level: an array with three
  // references to an array holding two makes 1 + 3 + 3 * 2 = 10 values, from only three stored
  // objects.
  const Case cases[] = {
      {"declaration, DOCTYPE, comment and CDATA are skipped",
       text(decl + "<plist version=\"1.0\"><!-- written by hand --><dict><key>k</key>"
                   "<string><![CDATA[x]]></string></dict></plist>"),
       Shape::Within},
      {"three levels", text("<plist><array><array/></array></plist>"), Shape::Within},
      {"four levels", text("<plist><array><array><true/></array></array></plist>"), Shape::TooDeep},
      {"unclosed levels count as they open", text("<plist>" + repeated("<array>", 5000)),
       Shape::TooDeep},
      {"eight values", text("<plist><array>" + repeated("<true/>", 6) + "</array></plist>"),
       Shape::Within},
      {"nine values", text("<plist><array>" + repeated("<true/>", 7) + "</array></plist>"),
       Shape::TooManyValues},
      {"no markup", text("maxParticles = 5;"), Shape::NotAPropertyList},
      {"nothing", {}, Shape::NotAPropertyList},
      {"markup inside a comment", text("<plist><!-- <array> --></plist>"), Shape::NotAPropertyList},
      {"'>' inside quotes", text("<plist version=\">\"></plist>"), Shape::NotAPropertyList},
      {"an unclosed quote", text("<plist version=\"1.0></plist>"), Shape::NotAPropertyList},
      {"an internal DTD subset", text("<!DOCTYPE plist [ ]><plist></plist>"),
       Shape::NotAPropertyList},
      {"another declaration", text("<!ENTITY x \"y\"><plist></plist>"), Shape::NotAPropertyList},
      {"a closing tag that does not match", text("<plist><array></dict><array></plist>"),
       Shape::NotAPropertyList},
      {"a closing tag with nothing open", text("</plist>"), Shape::NotAPropertyList},
      {"a tag that never ends", text("<plist><array"), Shape::NotAPropertyList},
      {"a comment that never ends", text("<plist><!-- "), Shape::NotAPropertyList},

      {"binary: a dictionary of one entry", binaryList({{0xD1, 1, 2}, kKey, kTrue}), Shape::Within},
      {"binary: three levels", binaryList({array({1}), array({2}), kTrue}), Shape::Within},
      {"binary: four levels", binaryList({array({1}), array({2}), array({3}), kTrue}),
       Shape::TooDeep},
      {"binary: seven references to one value",
       binaryList({array(std::vector<uint8_t>(7, 1)), kTrue}), Shape::Within},
      {"binary: each shared value counts once for every reference",
       binaryList({array({1, 1, 1}), array({2, 2}), kTrue}), Shape::TooManyValues},
      // Object 2 is first met two levels down, then again three levels down through object 1.
      {"binary: a shared value deeper than where it was first met",
       binaryList({array({2, 1}), array({2}), array({3}), kTrue}), Shape::TooDeep},
      {"binary: a cycle", binaryList({array({1}), array({0})}), Shape::NotAPropertyList},
      {"binary: a reference past the last object", binaryList({array({5}), kTrue}),
       Shape::NotAPropertyList},
      {"binary: the top object past the last", binaryList({kTrue}, 3), Shape::NotAPropertyList},
      {"binary: more references than the objects hold", binaryList({{0xAF, 0x10, 200}, kTrue}),
       Shape::NotAPropertyList},
      {"binary: the header alone", text("bplist00"), Shape::NotAPropertyList},
  };
  // The name is streamed into the failure message, because the line number is the same for all
  // cases.
  for (const Case& c : cases)
    EXPECT_EQ(checkPropertyListShape(c.bytes, 3, 8), c.expected) << c.name;

  // Past 15 references the count is an integer object of its own.
  const Bytes wide = binaryList({array(std::vector<uint8_t>(20, 1)), kTrue});
  // The array and its twenty references make 21 values, so a bound of 21 just admits the list and
  // 20 just refuses it.
  EXPECT_EQ(checkPropertyListShape(wide, 3, 21), Shape::Within);
  EXPECT_EQ(checkPropertyListShape(wide, 3, 20), Shape::TooManyValues);
}

}  // namespace
}  // namespace eng
