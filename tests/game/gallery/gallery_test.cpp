// Keepsakes: every Done keeps a photo of the finished tattoo, the dress-up's camera keeps one of
// the girl, and the gallery shows them, newest first, across restarts. Played through the driver
// as a child would.
#include <filesystem>

#include "engine/render/Image.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

namespace fs = std::filesystem;

class Gallery : public TattooPlayer {
 protected:
  fs::path galleryFolder() const { return folder / "gallery"; }
  static std::string photoName(int n, bool thumbnail = false) {
    char name[32];
    std::snprintf(name, sizeof name, "photo-%06d%s.png", n, thumbnail ? "-thumb" : "");
    return name;
  }
  // The photos in the folder, by number.
  std::vector<std::string> photosKept() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(galleryFolder(), ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static eng::Image readPng(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto image = eng::decodePng(bytes);
    return image ? *image : eng::Image{};
  }
  // From the open book, the design on page k (1 to 6), to its pencil in place.
  void pickFromBook(int design) {
    wait(1.1);
    for (int i = 1; i < design; ++i) {
      tapNode("nextButton");
      wait(0.7);
    }
    tap(700, 400);
    run("frames 1");
    wait(0.6);
  }
  // From a play area at its start to the saved picture and the buttons that come after it.
  void playToDone(int parts) {
    traceAll();
    transfer();
    paintAll(parts);
    tapNode("doneButton");
    wait(1.2);  // saved, clapping, the next steps come in
  }
  void leaveThroughThePopup() {
    run("back");
    wait(0.5);
    tapNode("Exit_PopUp_Ad_View/yesButton");
    run("frames 1");
  }
  void toGalleryFromTitle() {
    ASSERT_EQ(scene(), "Main_Screen");
    tapNode("galleryButton");
    run("frames 1");
    ASSERT_EQ(scene(), "Gallery_Screen");
  }
  std::string thumbnailOf(int slot) const {
    return textureOf("thumbnails[" + std::to_string(slot) + "]");
  }
  // A small picture of one shade under the name in the gallery folder.
  void plant(const std::string& name, int shade) {
    fs::create_directories(galleryFolder());
    eng::Image picture{16, 12, std::vector<uint8_t>(16 * 12 * 4, static_cast<uint8_t>(shade))};
    auto png = eng::encodePng(picture);
    std::ofstream(galleryFolder() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<long>(png->size()));
  }
  // From the title, a photo with the dress-up's camera, and back to the title.
  void photographTheGirl() {
    ASSERT_EQ(scene(), "Main_Screen");
    tapNode("playButton");
    run("frames 1");
    tapNode("viewButtons[1]");
    run("frames 1");
    wait(1.7);
    ASSERT_EQ(scene(), "girl_DRessup");
    tapNode("cameraButton");
    run("frames 2");
    leaveThroughThePopup();
    run("back");
    run("frames 1");
  }
  // The gate's question answered, once its half second is over.
  void passGate() {
    ASSERT_FALSE(node("Parental_Gate").is_null());
    const json q = dump()["state"]["gate"];
    wait(0.5);
    for (char d : std::to_string(q["a"].get<int>() * q["b"].get<int>()))
      tapNode("Parental_Gate/digits[" + std::string(1, d) + "]");
  }
  std::string textureOf(const std::string& path) const {
    const json n = node(path);
    return n.is_null() || n["texture"].is_null()
               ? ""
               : fs::path(n["texture"].get<std::string>()).filename().string();
  }
  static float widthOf(const json& n) {
    return n["box"][2].get<float>() - n["box"][0].get<float>();
  }
  // A node of the running screen, to look at or hide in-process.
  eng::Node* screenNode(const std::string& name) const { return findNode(name); }
};

// Two tattoos and an outfit, in order, in the gallery; again after a restart on the same folder.
TEST_F(Gallery, KeepsEveryTattooAndOutfitInOrderAcrossRestarts) {
  openDesign(4, "hand");
  playToDone(3);
  EXPECT_EQ(photosKept(), (std::vector<std::string>{photoName(1, true), photoName(1)}));
  for (const char* button : {"againButton", "bookButton"}) {
    const json b = node(button);
    ASSERT_FALSE(b.is_null()) << button;
    EXPECT_TRUE(onScreen(eng::Rect(b["box"][0], b["box"][1],
                                   b["box"][2].get<float>() - b["box"][0].get<float>(),
                                   b["box"][3].get<float>() - b["box"][1].get<float>())))
        << button;
  }
  std::vector<json> files = trace("file");
  ASSERT_GE(files.size(), 3u);
  EXPECT_EQ(fs::path(files[1]["path"].get<std::string>()).filename(), photoName(1));
  EXPECT_EQ(fs::path(files[2]["path"].get<std::string>()).filename(), photoName(1, true));
  EXPECT_TRUE(files[1]["ok"]);

  // The book, to choose another: design 1, on the same body area.
  tapNode("bookButton");
  run("frames 1");
  ASSERT_EQ(scene(), "Level_screen_book");
  pickFromBook(1);
  ASSERT_EQ(scene(), "Tatoo_Draw_Playarea_one");
  playToDone(7);
  EXPECT_EQ(photosKept().size(), 4u);

  // The dress-up's camera: a shutter, a flash, the girl without the wardrobe.
  leaveThroughThePopup();
  ASSERT_EQ(scene(), "Level_Screen");
  tapNode("viewButtons[1]");
  run("frames 1");
  wait(1.7);
  size_t before = traceLength();
  tapNode("cameraButton");
  EXPECT_TRUE(node("cameraFlash")["visible"]);
  EXPECT_EQ(dump()["state"]["category"], 0);  // the camera is not the dress-up's to hear
  run("frames 2");
  bool shutter = false;
  auto all = trace();
  for (size_t i = before; i < all.size(); ++i)
    shutter = shutter || (all[i]["ev"] == "audio" && all[i]["file"] == "camera_shutter.mp3");
  EXPECT_TRUE(shutter);
  EXPECT_EQ(photosKept().size(), 6u);

  // The gallery, newest first.
  leaveThroughThePopup();
  run("back");
  run("frames 1");
  toGalleryFromTitle();
  EXPECT_EQ(dump()["state"]["photoCount"], 3);
  EXPECT_EQ(thumbnailOf(0), photoName(3, true));
  EXPECT_EQ(thumbnailOf(1), photoName(2, true));
  EXPECT_EQ(thumbnailOf(2), photoName(1, true));
  EXPECT_TRUE(node("thumbnails[3]").is_null());
  EXPECT_FALSE(node("emptyFrame")["visible"]);

  // A new process on the same writable folder finds them again.
  driver.reset();
  start();
  run("frames 1");
  toGalleryFromTitle();
  EXPECT_EQ(dump()["state"]["photoCount"], 3);
  EXPECT_EQ(thumbnailOf(0), photoName(3, true));
}

// The photo is the screen at Done without the buttons, the palette, the arrow and the sparkles.
TEST_F(Gallery, ThePhotoIsTheScreenAtDoneWithoutTheButtons) {
  openDesign(4, "hand");
  traceAll();
  transfer();
  paintAll(3);
  auto [x, y] = centre("doneButton");
  run("down " + std::to_string(x) + " " + std::to_string(y));
  // The screen as Done left it, before any frame has run, with what the photo leaves out hidden.
  for (const char* name :
       {"homeButton", "doneButton", "colourPanel", "hintArrow", "coverParticles", "starParticles"})
    if (eng::Node* n = screenNode(name)) n->setVisible(false);
  run("shot " + (folder / "screen.png").string());
  for (const char* name : {"homeButton", "doneButton", "colourPanel", "coverParticles"})
    if (eng::Node* n = screenNode(name)) n->setVisible(true);
  run("up 0 0");
  run("frames 2");

  const eng::Image screen = readPng(folder / "screen.png");
  const eng::Image photo = readPng(galleryFolder() / photoName(1));
  ASSERT_EQ(photo.width, 1024);
  ASSERT_EQ(photo.height, 768);
  ASSERT_EQ(screen.pixels.size(), photo.pixels.size());
  size_t differ = 0;
  for (size_t i = 0; i < photo.pixels.size(); ++i)
    differ += std::abs(int(photo.pixels[i]) - int(screen.pixels[i])) > 2;
  EXPECT_EQ(differ, 0u);
  // And the thumbnail is the photo at a quarter of each side.
  const eng::Image thumbnail = readPng(galleryFolder() / photoName(1, true));
  EXPECT_EQ(thumbnail.width, 256);
  EXPECT_EQ(thumbnail.height, 192);
}

// With more photos than a page: six a page, newest first, page arrows only where there is a
// page; a thumbnail opens large, with arrows to its neighbours; back and home go one step back.
TEST_F(Gallery, PagesAndTheLargePhoto) {
  fs::create_directories(galleryFolder());
  for (int n = 1; n <= 8; ++n) {
    eng::Image picture{16, 12, std::vector<uint8_t>(16 * 12 * 4, static_cast<uint8_t>(n * 20))};
    auto png = eng::encodePng(picture);
    for (bool thumb : {false, true}) {
      if (n == 5 && thumb) continue;  // a thumbnail that was never written
      std::ofstream(galleryFolder() / photoName(n, thumb), std::ios::binary)
          .write(reinterpret_cast<const char*>(png->data()), static_cast<long>(png->size()));
    }
  }
  std::ofstream(galleryFolder() / "notes.txt") << "not a photo";
  start();
  run("frames 1");
  toGalleryFromTitle();
  json s = dump()["state"];
  EXPECT_EQ(s["photoCount"], 8);
  EXPECT_EQ(s["pageCount"], 2);
  EXPECT_EQ(thumbnailOf(0), photoName(8, true));
  EXPECT_EQ(thumbnailOf(3), photoName(5));  // drawn from the photo itself
  EXPECT_EQ(thumbnailOf(5), photoName(3, true));
  EXPECT_FALSE(node("previousButton")["visible"]);
  EXPECT_TRUE(node("nextButton")["visible"]);

  tapNode("nextButton");
  EXPECT_EQ(dump()["state"]["page"], 1);
  EXPECT_EQ(thumbnailOf(0), photoName(2, true));
  EXPECT_EQ(thumbnailOf(1), photoName(1, true));
  EXPECT_TRUE(node("thumbnails[2]").is_null());
  EXPECT_TRUE(node("previousButton")["visible"]);
  EXPECT_FALSE(node("nextButton")["visible"]);

  tapNode("thumbnails[1]");  // photo 1, the oldest
  s = dump()["state"];
  EXPECT_EQ(s["shownPhoto"], 7);
  EXPECT_EQ(fs::path(node("fullView")["texture"].get<std::string>()).filename(), photoName(1));
  EXPECT_TRUE(node("thumbnails[0]").is_null());
  EXPECT_FALSE(node("nextButton")["visible"]);
  tapNode("previousButton");
  EXPECT_EQ(fs::path(node("fullView")["texture"].get<std::string>()).filename(), photoName(2));
  tapNode("previousButton");
  EXPECT_EQ(dump()["state"]["shownPhoto"], 5);

  run("back");  // to the page of the photo shown
  s = dump()["state"];
  EXPECT_EQ(s["shownPhoto"], -1);
  EXPECT_EQ(s["page"], 0);
  EXPECT_TRUE(node("fullView").is_null());
  EXPECT_EQ(thumbnailOf(0), photoName(8, true));
  tapNode("homeButton");
  run("frames 1");
  EXPECT_EQ(scene(), "Main_Screen");
}

// The large view's grown-ups' buttons: each asks the parental gate first; taking a photo out
// copies it into the pictures folder (here the test's, as --pictures gives it), removing it
// takes it (and its thumbnail) out of the folder and off the screen.
TEST_F(Gallery, TakingOutAndRemovingAreBehindTheGate) {
  fs::create_directories(galleryFolder());
  for (int n = 1; n <= 2; ++n) {
    eng::Image picture{16, 12, std::vector<uint8_t>(16 * 12 * 4, static_cast<uint8_t>(n * 60))};
    auto png = eng::encodePng(picture);
    for (bool thumb : {false, true})
      std::ofstream(galleryFolder() / photoName(n, thumb), std::ios::binary)
          .write(reinterpret_cast<const char*>(png->data()), static_cast<long>(png->size()));
  }
  start();
  run("frames 1");
  toGalleryFromTitle();
  EXPECT_FALSE(node("exportButton")["visible"]);  // a page has none
  tapNode("thumbnails[0]");                       // photo 2
  ASSERT_TRUE(node("exportButton")["visible"]);
  auto passGate = [&](bool right) {
    ASSERT_FALSE(node("Parental_Gate").is_null());
    const json q = dump()["state"]["gate"];
    const int answer = q["a"].get<int>() * q["b"].get<int>();
    wait(0.5);
    for (char d : std::to_string(right ? answer : (answer == 81 ? 80 : answer + 1)))
      tapNode("Parental_Gate/digits[" + std::string(1, d) + "]");
  };

  tapNode("exportButton");
  passGate(true);
  const fs::path copy = folder / "pictures" / ("Tattoo Studio " + photoName(2));
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(galleryFolder() / photoName(2)));  // taken out, not moved
  tapNode("exportButton");
  passGate(true);
  EXPECT_TRUE(fs::exists(folder / "pictures" / ("Tattoo Studio photo-000002 (2).png")));

  tapNode("removeButton");
  passGate(false);  // a wrong answer removes nothing
  EXPECT_TRUE(fs::exists(galleryFolder() / photoName(2)));
  wait(0.5);  // the new question's half second
  tapNode("Parental_Gate/closeButton");
  ASSERT_TRUE(node("Parental_Gate").is_null());
  tapNode("removeButton");
  passGate(true);
  EXPECT_FALSE(fs::exists(galleryFolder() / photoName(2)));
  EXPECT_FALSE(fs::exists(galleryFolder() / photoName(2, true)));
  json s = dump()["state"];
  EXPECT_EQ(s["photoCount"], 1);
  EXPECT_EQ(s["shownPhoto"], 0);
  EXPECT_EQ(fs::path(node("fullView")["texture"].get<std::string>()).filename(), photoName(1));

  tapNode("removeButton");
  passGate(true);
  s = dump()["state"];
  EXPECT_EQ(s["photoCount"], 0);
  EXPECT_EQ(s["shownPhoto"], -1);
  EXPECT_TRUE(node("emptyFrame")["visible"]);
  int removed = 0;
  for (const json& e : trace("log"))
    removed += e["text"].get<std::string>().rfind("photo removed", 0) == 0;
  EXPECT_EQ(removed, 2);
}

TEST_F(Gallery, AnEmptyGalleryShowsAnEmptyFrame) {
  start();
  run("frames 1");
  toGalleryFromTitle();
  EXPECT_EQ(dump()["state"]["photoCount"], 0);
  EXPECT_TRUE(node("emptyFrame")["visible"]);
  EXPECT_FALSE(node("previousButton")["visible"]);
  EXPECT_FALSE(node("nextButton")["visible"]);
  run("back");
  run("frames 1");
  EXPECT_EQ(scene(), "Main_Screen");
}

// Only the names the game writes are photos: a name a sync tool or a person made (other digits, a
// sign, zero, a number past six digits, another case) is neither shown nor counted, so it cannot
// overflow the numbering or show a photo twice; and a thumbnail whose photo is not there is
// neither shown nor taken for a later photo's own.
TEST_F(Gallery, NamesTheGameDidNotWriteAreNeitherShownNorNumbered) {
  plant(photoName(1), 40);
  plant(photoName(1, true), 40);
  plant(photoName(3), 80);
  plant(photoName(3, true), 80);
  plant(photoName(4, true), 120);  // left from a photo that was never written
  const char* odd[] = {"photo-2147483647.png",     "photo-2147483648.png",
                       "photo-0000001.png",        "photo-99999999999.png",
                       "photo-00002.png",          "photo-000000.png",
                       "photo-+00002.png",         "photo--00002.png",
                       "photo- 00002.png",         "photo-00000x.png",
                       "photo-000002.PNG",         "Photo-000002.png",
                       "photo-000002.png.tmp-1-1", "photo-.png"};
  for (const char* name : odd) plant(name, 200);
  start();
  run("frames 1");
  toGalleryFromTitle();
  EXPECT_EQ(dump()["state"]["photoCount"], 2);
  EXPECT_EQ(thumbnailOf(0), photoName(3, true));
  EXPECT_EQ(thumbnailOf(1), photoName(1, true));
  EXPECT_TRUE(node("thumbnails[2]").is_null());

  tapNode("homeButton");
  run("frames 1");
  photographTheGirl();
  photographTheGirl();
  std::vector<std::string> expected = {photoName(1, true), photoName(1),       photoName(3, true),
                                       photoName(3),       photoName(4, true), photoName(5, true),
                                       photoName(5),       photoName(6, true), photoName(6)};
  for (const char* name : odd) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(photosKept(), expected);
  toGalleryFromTitle();
  EXPECT_EQ(dump()["state"]["photoCount"], 4);
  EXPECT_EQ(thumbnailOf(0), photoName(6, true));
  EXPECT_EQ(thumbnailOf(1), photoName(5, true));
}

// The last number taken by a made-up name still leaves room: each photo is kept under a number
// that is free, and the name is left as it was.
TEST_F(Gallery, TheLastNumberTakenStillKeepsEveryPhoto) {
  plant("photo-999999.png", 90);
  start();
  run("frames 1");
  photographTheGirl();
  photographTheGirl();
  EXPECT_EQ(photosKept(),
            (std::vector<std::string>{photoName(1, true), photoName(1), photoName(2, true),
                                      photoName(2), "photo-999999.png"}));
}

// A number is never given twice in a run: removing the newest photo before any was kept does not
// hand its number to the next one (whose thumbnail the cache would otherwise take for the old).
TEST_F(Gallery, ARemovedPhotosNumberIsNotGivenAgain) {
  for (int n = 1; n <= 2; ++n) {
    plant(photoName(n), n * 60);
    plant(photoName(n, true), n * 60);
  }
  start();
  run("frames 1");
  toGalleryFromTitle();
  tapNode("thumbnails[0]");  // photo 2, the newest
  tapNode("removeButton");
  passGate();
  ASSERT_FALSE(fs::exists(galleryFolder() / photoName(2)));
  run("back");
  tapNode("homeButton");
  run("frames 1");
  photographTheGirl();
  EXPECT_EQ(photosKept(), (std::vector<std::string>{photoName(1, true), photoName(1),
                                                    photoName(3, true), photoName(3)}));
  toGalleryFromTitle();
  EXPECT_EQ(thumbnailOf(0), photoName(3, true));
}

// A photo that cannot be read (damaged, cut short, empty) shows as the broken picture, as big as
// a thumbnail, opens large as it, and is removed behind the gate like any photo; one whose
// thumbnail is sound still shows its thumbnail.
TEST_F(Gallery, ADamagedPhotoShowsTheBrokenPictureAndCanBeRemoved) {
  plant(photoName(1), 40);
  plant(photoName(1, true), 40);
  std::ofstream(galleryFolder() / photoName(2), std::ios::binary) << "not a picture";
  plant(photoName(2, true), 80);
  plant(photoName(3), 120);
  fs::resize_file(galleryFolder() / photoName(3),
                  fs::file_size(galleryFolder() / photoName(3)) / 2);
  std::ofstream(galleryFolder() / photoName(4), std::ios::binary) << "\x89PNG\r\n\x1a\n";
  std::ofstream(galleryFolder() / photoName(4, true), std::ios::binary) << "damaged";
  std::ofstream(galleryFolder() / photoName(5), std::ios::binary);
  start();
  run("frames 1");
  toGalleryFromTitle();
  const std::string broken = "Photo_Broken.png";
  const std::string shown[] = {broken, broken, broken, photoName(2, true), photoName(1, true)};
  const float soundWidth = widthOf(node("thumbnails[4]"));
  for (int slot = 0; slot < 5; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(thumbnailOf(slot), shown[slot]);
    EXPECT_NEAR(widthOf(node("thumbnails[" + std::to_string(slot) + "]")), soundWidth, 1);
  }

  tapNode("thumbnails[1]");  // photo 4
  EXPECT_EQ(dump()["state"]["shownPhoto"], 1);
  EXPECT_EQ(textureOf("fullView"), broken);
  wait(0.3);                                       // its little grow
  EXPECT_NEAR(widthOf(node("fullView")), 768, 1);  // the large frame's window
  run("shot " + (folder / "broken.png").string());
  tapNode("removeButton");
  passGate();
  EXPECT_FALSE(fs::exists(galleryFolder() / photoName(4)));
  EXPECT_FALSE(fs::exists(galleryFolder() / photoName(4, true)));
  EXPECT_EQ(dump()["state"]["photoCount"], 4);
  EXPECT_EQ(textureOf("fullView"), broken);  // photo 3, in its place
  tapNode("nextButton");                     // photo 2: its thumbnail is sound, the photo is not
  EXPECT_EQ(dump()["state"]["shownPhoto"], 2);
  EXPECT_EQ(textureOf("fullView"), broken);
  run("back");
  EXPECT_EQ(thumbnailOf(2), photoName(2, true));
}

// After Done, "again" is a new pick of the same design, with the book's interstitial.
TEST_F(Gallery, AgainStartsTheSameDesignAfresh) {
  openDesign(4, "leg");
  playToDone(3);
  size_t before = traceLength();
  tapNode("againButton");
  run("frames 1");
  EXPECT_EQ(scene(), "Tatoo_Draw_Playarea_four");
  EXPECT_EQ(dump()["state"]["stage"], 0);
  EXPECT_EQ(dump()["globals"]["leg_view"], 1);
  const std::vector<std::string> calls = javaCallsSince(before);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
            (std::vector<std::string>{"rectangleBannerHide", "bannerAdTop", "interstitialAd"}));
}

}  // namespace
