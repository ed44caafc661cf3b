// Prints the design geometry the game compiles (game/tattoo/DesignTable.h) as JSON on standard
// output, for design_geometry_test.py to hold against the asset generator's copy
// (tools/assets/designs.py): the art is drawn from one, the hit tests use the other.
//
// Shape: {"1": {"strokes": [{"closed": bool, "dots": [[x, y], ...]}, ...],
//               "pieces": [[x, y], ...], "parts": [[x, y], ...],
//               "outlineSheet": [x, y], "paper": [x, y]}, ...}, design units. The sheets are
// where the transfer puts them (the position plus its offset), which the generator's pictures are
// drawn around.

#include <cstdio>
#include <span>

#include "game/tattoo/DesignTable.h"

namespace {

// Nine significant digits round-trip a float, so the check sees exactly what the game compiled.
void printPoints(std::span<const DesignPoint> points) {
  std::printf("[");
  for (size_t i = 0; i < points.size(); ++i) {
    std::printf("%s[%.9g, %.9g]", i ? ", " : "", static_cast<double>(points[i].x),
                static_cast<double>(points[i].y));
  }
  std::printf("]");
}

}  // namespace

int main() {
  std::printf("{");
  for (size_t d = 0; d < kDesigns.size(); ++d) {
    const Design& design = kDesigns[d];
    std::printf("%s\n\"%d\": {\"strokes\": [", d ? "," : "", design.number);
    for (size_t s = 0; s < design.strokes.size(); ++s) {
      const Stroke& stroke = design.strokes[s];
      std::printf("%s\n  {\"closed\": %s, \"dots\": ", s ? "," : "",
                  stroke.closed ? "true" : "false");
      printPoints(stroke.dots);
      std::printf("}");
    }
    std::printf("],\n \"pieces\": ");
    printPoints(design.outlinePartPositions);
    std::printf(",\n \"parts\": ");
    printPoints(design.partPositions);
    const DesignPoint outlineSheet{design.outlineSheetAt.x + design.outlineSheetOffset.x,
                                   design.outlineSheetAt.y + design.outlineSheetOffset.y};
    const DesignPoint paper{design.sheetsAt.x + design.sheetsOffset.x,
                            design.sheetsAt.y + design.sheetsOffset.y};
    std::printf(",\n \"outlineSheet\": [%.9g, %.9g], \"paper\": [%.9g, %.9g]}",
                static_cast<double>(outlineSheet.x), static_cast<double>(outlineSheet.y),
                static_cast<double>(paper.x), static_cast<double>(paper.y));
  }
  std::printf("\n}\n");
  return 0;
}
