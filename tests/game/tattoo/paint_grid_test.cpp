// A tap paints the part the child sees under the finger: in every design, taps on a grid over
// what shows of each part (read from the part pictures themselves, drawn in order) paint that
// part from nearly everywhere it shows, for a lenient (any alpha) and a strict (alpha of at
// least 128) reading of "shows".
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "game/tattoo/PlayAreaLayout.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

// Every third column and row of each picture: about a ninth of its pixels, enough to find any
// stretch a part cannot be painted from, and quick under the sanitizers.
constexpr int kStep = 3;

struct Reading {
  const char* name;
  uint8_t shows;  // a pixel shows from this alpha
};
constexpr Reading kReadings[] = {{"alpha > 0", 1}, {"alpha >= 128", 128}};

class PaintGrid : public TattooPlayer, public ::testing::WithParamInterface<int> {
 protected:
  int partCount() const {
    int n = 0;
    while (!node("parts[" + std::to_string(n) + "]").is_null()) ++n;
    return n;
  }
  std::vector<eng::Color3B> partColours(int n) const {
    std::vector<eng::Color3B> colours;
    for (int k = 0; k < n; ++k)
      colours.push_back(findNode("parts[" + std::to_string(k) + "]")->getColor());
    return colours;
  }
};

TEST_P(PaintGrid, EveryPartPaintsFromNinetyPercentOfWhatShowsOfIt) {
  const int design = GetParam();
  openDesign(design);
  traceAll();
  transfer();
  ASSERT_EQ(stage(), 17);
  const int n = partCount();
  ASSERT_GT(n, 0);
  const std::vector<PartPicture> pictures = partPictures(n);
  // Design 3's two ribbon tails are one part to a child: either paints both.
  auto partner = [&](int k) { return design == 3 && k <= 1 ? 1 - k : -1; };

  // Two colours in turn, so that every tap that paints the part shows as a change of its colour.
  const std::pair<float, float> boxes[2] = {centre("colourPanel/colourBoxes[0]"),
                                            centre("colourPanel/colourBoxes[1]")};
  int picked = 0;
  tap(boxes[picked].first, boxes[picked].second);
  std::vector<eng::Color3B> colours = partColours(n);

  double worst[2] = {100, 100};
  std::string report;
  for (int k = 0; k < n; ++k) {
    // The spots of both readings, each tapped once.
    std::map<std::pair<float, float>, bool> paints;
    std::vector<std::pair<float, float>> spots[2];
    for (int r = 0; r < 2; ++r) {
      spots[r] = visibleSpots(pictures, static_cast<size_t>(k), kReadings[r].shows,
                              kReadings[r].shows, kStep);
      for (auto s : spots[r]) paints.emplace(s, false);
    }
    for (auto& [spot, painted] : paints) {
      // Switch colours when the part already wears the one picked.
      if (colours[static_cast<size_t>(k)] == kPaletteColours[static_cast<size_t>(picked)]) {
        picked = 1 - picked;
        tap(boxes[picked].first, boxes[picked].second);
      }
      tap(spot.first, spot.second);
      std::vector<eng::Color3B> after = partColours(n);
      bool others = false;
      for (int j = 0; j < n; ++j)
        others = others || (j != k && j != partner(k) &&
                            after[static_cast<size_t>(j)] != colours[static_cast<size_t>(j)]);
      painted = after[static_cast<size_t>(k)] != colours[static_cast<size_t>(k)] && !others;
      colours = std::move(after);
    }
    char line[120];
    std::snprintf(line, sizeof line, "  part %2d:", k);
    report += line;
    for (int r = 0; r < 2; ++r) {
      const size_t total = spots[r].size();
      EXPECT_GT(total, 0u) << "part " << k << " shows nowhere (" << kReadings[r].name << ")";
      const auto hits =
          std::count_if(spots[r].begin(), spots[r].end(), [&](auto s) { return paints.at(s); });
      const double percent = total ? 100.0 * static_cast<double>(hits) / total : 100;
      worst[r] = std::min(worst[r], percent);
      std::snprintf(line, sizeof line, "  %s %5.1f %% of %zu", kReadings[r].name, percent, total);
      report += line;
      EXPECT_GE(percent, 90) << "part " << k << " (" << kReadings[r].name << ")";
    }
    report += "\n";
  }
  std::printf("design %d: lowest %.1f %% (alpha > 0), %.1f %% (alpha >= 128)\n%s", design, worst[0],
              worst[1], report.c_str());
}

INSTANTIATE_TEST_SUITE_P(Designs, PaintGrid, ::testing::Range(1, 7),
                         [](const auto& param) { return "design" + std::to_string(param.param); });

}  // namespace
