// A look at a property list's shape before a reader builds it. Readers build the whole tree and
// free it recursively (libplist's binary reader also parses recursively, and copies a value once
// for every reference to it), so a file nested thousands of levels deep overflows the stack and a
// small binary file whose values share references can ask for billions of them. This scan walks
// the bytes without recursion and without building anything, and refuses such files first.
//
// The scan is stricter than any reader: whatever it lets through, a reader cannot see nested
// deeper or holding more values than it counted. Where the readers' rules might differ (a quoted
// '>' inside a tag, a '<' inside a comment, an internal DTD subset, a closing tag that does not
// match), it refuses; files written by editors never contain those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace eng {

enum class PropertyListShape {
  Within,            // XML or binary, within both bounds
  TooDeep,           // a value more than maxDepth levels down
  TooManyValues,     // more than maxValues values in all
  NotAPropertyList,  // neither XML markup nor a sound binary property list
};

// XML: every element is a level and a value (the <plist> element is level 1); comments,
// processing instructions, an external DOCTYPE and CDATA sections are skipped. Binary
// ("bplist00"): the top object is level 1, each reference one level further down, and a value
// referenced n times counts n times, as a reader makes n copies of it; a reference cycle is
// refused as NotAPropertyList. Time and memory are linear in the size of the bytes, which are
// only read during the call.
PropertyListShape checkPropertyListShape(std::span<const uint8_t> bytes, int maxDepth,
                                         size_t maxValues);

}  // namespace eng
