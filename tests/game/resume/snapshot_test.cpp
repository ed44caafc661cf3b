// The snapshot of the work in progress: its text read back as written, what is refused, and what
// the game does with it: continueButton on the title, the snapshot gone once the work is over,
// kept when the host goes to the background, and bad or unwritable snapshots said once.
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/resume/Resume.h"
#include "game/resume/WorkInProgress.h"
#include "game/tattoo/DesignTable.h"
#include "game/tattoo/PlayAreas.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace fs = std::filesystem;

namespace {

// Design 3 on the leg, colouring, its first parts painted.
WorkInProgress colouring() {
  const Design& d = designRow(3);
  WorkInProgress w;
  w.design = 3;
  w.area = TattooArea::Leg;
  w.stage = 17;
  w.strokePass = d.lastStrokePass() + 1;
  w.strokesDone = d.strokeCount();
  w.transferStepsDone = 5;
  w.colourIndex = 4;
  w.partColours.assign(static_cast<size_t>(d.partCount()), 0);
  w.partColours[0] = w.partColours[1] = 4;
  w.partColours[3] = 10;
  return w;
}

std::string withLine(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The line of the text that begins with `key`, without its newline.
std::string lineOf(const std::string& text, const std::string& key) {
  const size_t at = text.find("\n" + key + " ") + 1;
  return text.substr(at, text.find('\n', at) - at);
}

}  // namespace

TEST(Snapshot, TextReadsBackAsWritten) {
  WorkInProgress tracing;
  tracing.design = 2;
  tracing.area = TattooArea::Hand;
  tracing.stage = 9;
  tracing.strokePass = 1;
  tracing.strokesDone = 5;
  tracing.pencil = eng::Vec2(412.25f, 187.125f);
  tracing.partColours.assign(designRow(2).partCount(), 0);
  WorkInProgress outfit;
  outfit.activity = Activity::DressUp;
  outfit.worn = {3, 10, 7, 1, 5};
  for (const WorkInProgress& w : {tracing, colouring(), outfit}) {
    const std::string text = toSnapshotText(w);
    EXPECT_LT(text.size(), 400u);
    std::string why;
    const auto back = fromSnapshotText(text, &why);
    ASSERT_TRUE(back) << why << "\n" << text;
    EXPECT_EQ(back->activity, w.activity);
    EXPECT_EQ(toSnapshotText(*back), text);
  }
}

TEST(Snapshot, DamagedOrForeignTextIsRefused) {
  const std::string good = toSnapshotText(colouring());
  ASSERT_TRUE(fromSnapshotText(good, nullptr));
  const std::string parts = lineOf(good, "parts"), shape = lineOf(good, "shape");
  const std::string otherShape = "shape " + std::to_string(designRow(3).strokeCount() + 1) + " " +
                                 std::to_string(designRow(3).partCount());
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"cut in its last line", good.substr(0, good.size() - 2)},
      {"without its end line", withLine(good, "end\n", "")},
      {"another game's file", withLine(good, "tattoo-studio work 1", "P6 1024 768")},
      {"a newer version", withLine(good, "work 1\n", "work 2\n")},
      {"binary noise", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)},
      {"design 0", withLine(good, "design 3", "design 0")},
      {"design 7", withLine(good, "design 3", "design 7")},
      {"another build's design", withLine(good, shape, otherShape)},
      {"a part too many", withLine(good, parts, parts + " 0")},
      {"a colour out of range", withLine(good, "parts 4 4 0 10", "parts 4 4 0 11")},
      {"a negative colour", withLine(good, "colour 4", "colour -1")},
      {"a stage half way through", withLine(good, "stage 17", "stage 14")},
      {"the finished stage", withLine(good, "stage 17", "stage 18")},
      {"counts that do not fit the stage", withLine(good, "transfer 5", "transfer 4")},
      {"paint before colouring",
       withLine(withLine(good, "stage 17", "stage 16"), "transfer 5", "transfer 4")},
      {"a field twice", withLine(good, "colour 4\n", "colour 4\ncolour 4\n")},
      {"a field unknown", withLine(good, "colour 4\n", "colour 4\nglitter 1\n")},
      {"a number with junk", withLine(good, "design 3", "design 3x")},
      {"a body area unknown", withLine(good, "area leg", "area tail")},
      {"an outfit item out of range",
       "tattoo-studio work 1\nactivity dressup\nworn 11 1 1 1 1\nend\n"},
      {"an outfit short of a garment",
       "tattoo-studio work 1\nactivity dressup\nworn 1 1 1 1\nend\n"},
      {"far too long", good + std::string(5000, '#')},
  };
  for (const auto& [what, text] : cases) {
    std::string why;
    EXPECT_FALSE(fromSnapshotText(text, &why)) << what;
    EXPECT_FALSE(why.empty()) << what;
  }
}

class WorkInProgressGame : public TattooPlayer {
 protected:
  fs::path snapshot() const { return folder / "work-in-progress.txt"; }
  std::string snapshotText() const {
    std::ifstream in(snapshot());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  int resumeWarnings() const {
    int n = 0;
    for (const json& e : trace("log")) n += e["tag"] == "resume" && e["priority"] == "warn";
    return n;
  }
  // A new process on the same folder, as after the program was ended (the launch gives the
  // shared globals their first values).
  void restart() {
    driver.reset();
    start();
    run("frames 1");
  }
};

// A bad snapshot at start: one warning, the file removed, no continueButton, the title as ever.
TEST_F(WorkInProgressGame, BadSnapshotsAreSaidOnceRemovedAndLeaveTheTitleAsItWas) {
  const std::string cases[] = {
      "tattoo-studio work 1\nactivity tattoo\ndesign 3\n",  // cut short
      "tattoo-studio work 9\nactivity dressup\nworn 1 1 1 1 1\nend\n",
      "tattoo-studio work 1\nactivity tattoo\ndesign 9\narea back\nend\n",
      std::string(100000, 'x'),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    freshGame();
    std::ofstream(snapshot(), std::ios::binary) << text;
    start();
    run("frames 2");
    EXPECT_EQ(resumeWarnings(), 1);
    EXPECT_FALSE(fs::exists(snapshot()));
    const json d = dump();
    EXPECT_TRUE(d["resume"].is_null());
    EXPECT_TRUE(nodeIn(d, "continueButton").is_null());
    tapNode("playButton");
    run("frames 1");
    EXPECT_EQ(scene(), "Level_Screen");
  }
}

// From the book, a snapshot at once; home, Yes: gone, and the title has no continueButton.
TEST_F(WorkInProgressGame, OpeningKeepsTheWorkAndLeavingThroughYesForgetsIt) {
  openDesign(5, "hand");
  EXPECT_EQ(dump()["resume"],
            json({{"activity", "tattoo"}, {"design", 5}, {"area", "hand"}, {"stage", 0}}));
  EXPECT_NE(snapshotText().find("design 5\narea hand\n"), std::string::npos);
  tapNode("homeButton");
  wait(0.5);
  tapNode("Exit_PopUp_Ad_View/yesButton");
  run("frames 1");
  EXPECT_EQ(scene(), "Level_Screen");
  EXPECT_FALSE(fs::exists(snapshot()));
  EXPECT_TRUE(dump()["resume"].is_null());
  tapNode("homeButton");
  run("frames 1");
  EXPECT_TRUE(node("continueButton").is_null());
}

// Continuing opens the play area as a page of the book does: the same ads, the same fanfare; and
// the body area is the snapshot's, whatever the globals were.
TEST_F(WorkInProgressGame, ContinuingOpensAsTheBookDoes) {
  openDesign(2, "leg");
  restart();
  const json button = node("continueButton");
  ASSERT_FALSE(button.is_null());
  EXPECT_EQ(button["texture"], "Continue_Tattoo_2.png");
  // As large as the gallery's door, clear of the play button's largest pulse and of the doors.
  const float side = button["box"][2].get<float>() - button["box"][0].get<float>();
  EXPECT_GE(side, node("galleryButton")["box"][2].get<float>() -
                      node("galleryButton")["box"][0].get<float>());
  wait(2);
  size_t before = traceLength();
  tapNode("continueButton");
  run("frames 1");
  EXPECT_EQ(scene(), "Tatoo_Draw_Playarea_two");
  EXPECT_EQ(dump()["globals"]["leg_view"], 1);
  EXPECT_EQ(dump()["globals"]["back_view"], 0);
  std::vector<std::string> calls = javaCallsSince(before);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
            (std::vector<std::string>{"rectangleBannerHide", "bannerAdTop", "interstitialAd"}));
  bool fanfare = false;
  const auto all = trace("audio");
  for (const json& e : all) fanfare = fanfare || e.value("file", "") == "maze_success.mp3";
  EXPECT_TRUE(fanfare);
}

// A host may make the taken-up screen again before it enters (the web page, once the screen's
// pictures land): the new one takes up the same work, and a screen takeUp did not make is left
// as it is made.
TEST_F(WorkInProgressGame, AScreenMadeAgainBeforeItEntersTakesUpTheSameWork) {
  start();
  wait(1);
  eng::Director& director = eng::Director::shared();
  resume::takeUp(colouring());
  eng::Scene* early = director.getPendingScene();
  ASSERT_NE(early, nullptr);
  eng::Scene* fresh = Tatoo_Draw_Playarea_three::createScene();
  resume::takeUpAgain(early, fresh);
  director.replaceScene(fresh);
  run("frames 2");
  EXPECT_EQ(scene(), "Tatoo_Draw_Playarea_three");
  EXPECT_EQ(stage(), 17);

  eng::Scene* fromTheBook = Tatoo_Draw_Playarea_three::createScene();
  eng::Scene* again = Tatoo_Draw_Playarea_three::createScene();
  resume::takeUpAgain(fromTheBook, again);
  director.replaceScene(again);
  run("frames 2");
  EXPECT_EQ(stage(), 0);
}

// The play area's pulses never hit continueButton, nor the door and the settings.
TEST_F(WorkInProgressGame, ContinueButtonIsClearOfTheTitlesButtonsAndPulses) {
  openDesign(1);
  restart();
  auto box = [&](const std::string& path) {
    const json n = node(path);
    return eng::Rect(n["box"][0], n["box"][1], n["box"][2].get<float>() - n["box"][0].get<float>(),
                     n["box"][3].get<float>() - n["box"][1].get<float>());
  };
  const eng::Rect continueBox = box("continueButton");
  // Over two whole pulses of the play button.
  for (int frame = 0; frame < 180; frame += 3) {
    run("frames 3");
    EXPECT_FALSE(continueBox.intersectsRect(box("playButton"))) << frame;
  }
  EXPECT_FALSE(continueBox.intersectsRect(box("galleryButton")));
  EXPECT_FALSE(continueBox.intersectsRect(box("settingsButton")));
  // A tap on it leaves the play button's own hit test alone.
  tapNode("continueButton");
  run("frames 1");
  EXPECT_EQ(scene(), "Tatoo_Draw_Playarea_one");
}

// Finished: once the saved picture and the photo are kept, nothing is left to continue; the
// same design again is new work, kept from its opening.
TEST_F(WorkInProgressGame, FinishedWorkIsForgottenAndAgainIsNewWork) {
  openDesign(1);
  traceAll();
  transfer();
  paintAll(2);
  ASSERT_TRUE(fs::exists(snapshot()));
  tapNode("doneButton");
  wait(1.2);
  EXPECT_EQ(stage(), 18);
  EXPECT_FALSE(fs::exists(snapshot()));
  EXPECT_TRUE(dump()["resume"].is_null());
  run("background");  // finished work is not kept again
  run("foreground");
  EXPECT_FALSE(fs::exists(snapshot()));
  tapNode("againButton");
  run("frames 2");
  EXPECT_EQ(dump()["resume"]["stage"], 0);
  EXPECT_TRUE(fs::exists(snapshot()));
}

// Going to the background keeps what is under way now, between the steps: here the pencil moved
// while waiting at dot 1.
TEST_F(WorkInProgressGame, TheBackgroundKeepsTheWorkAsItIsNow) {
  openDesign(1);
  const std::string atOpening = snapshotText();
  EXPECT_EQ(atOpening.find("pencil"), std::string::npos);  // still flying in then
  run("down 200 200");
  run("move 250 150");
  run("background");
  run("frames 1");
  EXPECT_NE(snapshotText().find("pencil 250 150\n"), std::string::npos) << snapshotText();
  restart();
  tapNode("continueButton");
  run("frames 1");
  EXPECT_EQ(node("pencil")["x"], 250);
  EXPECT_EQ(node("pencil")["y"], 150);
}

// A snapshot that cannot be written: said once for a run of failures, and the game plays on.
TEST_F(WorkInProgressGame, AnUnwritableSnapshotIsSaidOnceAndTheGamePlaysOn) {
  start();
  run("frames 1");
  // Even root cannot rename a file over a folder.
  fs::create_directories(snapshot());
  walk::fromTheTitleToTheDesign(*this, 1, "back");
  run("down 600 200");
  traceUntil(2, 0);  // one stroke: a second failed write
  run("up 600 200");
  run("frames 2");
  EXPECT_EQ(stage(), 2);
  EXPECT_EQ(resumeWarnings(), 1);
  int failed = 0;
  for (const json& f : trace("file"))
    failed += fs::path(f["path"].get<std::string>()).filename() == "work-in-progress.txt" &&
              f["ok"] == false;
  EXPECT_GE(failed, 2);
}
