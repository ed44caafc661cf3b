// The soak: many complete tattoo games and many dress-up choices in one process, each game a
// fresh driver as a relaunched app would be, with resident memory and the heap in use compared
// between the first game and the last.
//
// TS_SOAK_GAMES    complete tattoo games (CI default: kDefaultGames)
// TS_SOAK_CHOICES  dress-up choices (CI default: 300)
#include <cstdio>

#include "tests/robustness/Robustness.h"

namespace {

using robustness::envNumber;
using robustness::mib;

// Each game is about 2 s of test time in the Debug build and 9 s under the sanitizers.
constexpr long long kDefaultGames = robustness::kSanitized ? 3 : 30;

struct Design {
  int number;
  int parts;
};
constexpr Design kDesigns[] = {{1, 7}, {2, 4}, {3, 5}, {4, 3}, {5, 18}, {6, 5}};
constexpr const char* kAreas[] = {"back", "hand", "leg"};
constexpr const char* kItems[] = {"clothItems", "hatItems", "necklaceItems", "purseItems",
                                  "shoeItems"};

class Soak : public RobustPlayer {
 protected:
  struct Sample {
    size_t resident, live;
  };
  static Sample sample() { return {robustness::residentBytes(), robustness::liveHeapBytes()}; }
};

TEST_F(Soak, ManyWholeGamesAndDressUpChoicesInOneProcess) {
  const long long games = envNumber("TS_SOAK_GAMES", kDefaultGames);
  const long long choices = envNumber("TS_SOAK_CHOICES", 300);
  ASSERT_GE(games, 1);

  Sample first{}, last{};
  for (long long g = 0; g < games; ++g) {
    const Design& d = kDesigns[g % 6];
    const char* area = kAreas[(g / 6) % 3];
    SCOPED_TRACE("game " + std::to_string(g + 1) + ": design " + std::to_string(d.number) +
                 " on the " + area);
    freshGame();
    openDesign(d.number, area);
    playToTheEnd(d.parts);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(std::filesystem::exists(folder / "Image_Save_1.png"));
    driver.reset();
    TearDown();
    last = sample();
    if (g == 0) first = last;
  }
  std::printf(
      "soak: %lld games; after the first: resident %.1f MiB, heap %.2f MiB; after the "
      "last: resident %.1f MiB, heap %.2f MiB (%+.1f %% resident)\n",
      games, mib(first.resident), mib(first.live), mib(last.resident), mib(last.live),
      100.0 * (static_cast<double>(last.resident) / static_cast<double>(first.resident) - 1));

  // The dress-up studio: categories in turn, the first page's top and bottom items (the middle
  // one may be locked behind a rewarded video), each choice flying onto the girl.
  freshGame();
  start();
  run("frames 1");
  fromTheTitleToTheDressUp();
  ASSERT_EQ(scene(), "girl_DRessup");
  long long chosen = 0;
  for (long long c = 0; c < choices; ++c) {
    const int category = static_cast<int>(c % 5) + 1;
    const int n = (c / 5) % 2 ? 3 : 1;
    tapNode("slidePanelButton/categoryButtons[" + std::to_string(category - 1) + "]");
    wait(2.1);
    tapNode(std::string(kItems[category - 1]) + "[" + std::to_string(n - 1) + "]");
    chosen += dump()["state"]["chosenItem"] == n;
    wait(1.0);  // the flight lands
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_EQ(chosen, choices);
  driver.reset();
  Sample afterDressUp = sample();
  std::printf("soak: %lld dress-up choices; resident %.1f MiB, heap %.2f MiB after them\n", chosen,
              mib(afterDressUp.resident), mib(afterDressUp.live));

  // Within 5 % of the first game (plus a little GL-driver slack on the small dev process), and
  // the heap in use after a game comes back to the same bytes.
#ifndef TS_ROBUSTNESS_SANITIZED
  // AddressSanitizer keeps freed memory in quarantine (up to 256 MiB), so resident memory says
  // nothing there; its live heap, checked below, does.
  EXPECT_LE(mib(last.resident), mib(first.resident) * 1.05 + 2) << "resident memory grows";
  EXPECT_LE(mib(afterDressUp.resident), mib(first.resident) * 1.05 + 2);
#endif
  EXPECT_LE(mib(last.live), mib(first.live) + 0.5) << "the heap in use grows";
  EXPECT_LE(mib(afterDressUp.live), mib(first.live) + 0.5);
}

}  // namespace
