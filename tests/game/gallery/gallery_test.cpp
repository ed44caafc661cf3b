// Keepsakes: every Done keeps a photo of the finished tattoo, the dress-up's camera keeps one of
// the girl, and the gallery shows them, newest first, across restarts. Played through the driver
// as a child would.
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "engine/core/HostServices.h"
#include "engine/image/Image.h"
#include "engine/render/TextureCache.h"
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
  void pickFromBook(int design) { walk::fromTheBookToTheDesign(*this, design); }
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
    fromTheTitleToTheDressUp();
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
  // The large view's photo removed as a grown-up does: the bin, the gate, the bin with a tick.
  void removeShownPhoto() {
    tapNode("removeButton");
    passGate();
    tapNode("removeButton");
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
  std::vector<json> files = fileWritesBesidesTheSnapshot();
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
  fromTheChoiceToTheDressUp();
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
  // Past the gate the bin asks again, with a tick: only that second tap removes.
  EXPECT_TRUE(fs::exists(galleryFolder() / photoName(2)));
  EXPECT_EQ(dump()["state"]["removeAsked"], 1);
  EXPECT_EQ(fs::path(node("removeButton")["texture"].get<std::string>()).filename(),
            "Photo_Remove_Confirm.png");
  tapNode("removeButton");
  EXPECT_FALSE(fs::exists(galleryFolder() / photoName(2)));
  EXPECT_FALSE(fs::exists(galleryFolder() / photoName(2, true)));
  json s = dump()["state"];
  EXPECT_EQ(s["photoCount"], 1);
  EXPECT_EQ(s["shownPhoto"], 0);
  EXPECT_EQ(fs::path(node("fullView")["texture"].get<std::string>()).filename(), photoName(1));

  tapNode("removeButton");
  passGate(true);
  tapNode("removeButton");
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
  removeShownPhoto();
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
  removeShownPhoto();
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

namespace {

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool loggedStartingWith(const std::vector<json>& logs, const std::string& start) {
  for (const json& e : logs)
    if (e["text"].get<std::string>().rfind(start, 0) == 0) return true;
  return false;
}

// On the desktop a removed photo goes to the user's trash as file managers lay it out, and the
// gallery brings the last one back. The bin asks again for a few seconds only, and a tap
// elsewhere takes the question back.
TEST_F(Gallery, ARemovedPhotoGoesToTheTrashAndComesBack) {
  for (int n = 1; n <= 2; ++n) {
    plant(photoName(n), n * 60);
    plant(photoName(n, true), n * 60);
  }
  const std::string photo2 = bytesOf(galleryFolder() / photoName(2));
  start();
  run("frames 1");
  toGalleryFromTitle();
  EXPECT_FALSE(node("restoreButton")["visible"]);
  tapNode("thumbnails[0]");  // photo 2
  tapNode("removeButton");
  passGate();
  EXPECT_EQ(dump()["state"]["removeAsked"], 1);
  wait(5.1);  // not tapped again in time
  EXPECT_EQ(dump()["state"]["removeAsked"], 0);
  EXPECT_EQ(textureOf("removeButton"), "Photo_Remove.png");
  tapNode("removeButton");
  passGate();
  tap(512, 740);  // beside the photo: not meant
  EXPECT_EQ(dump()["state"]["removeAsked"], 0);
  EXPECT_TRUE(fs::exists(galleryFolder() / photoName(2)));
  removeShownPhoto();

  const fs::path trash = folder / "data" / "Trash";
  EXPECT_FALSE(fs::exists(galleryFolder() / photoName(2)));
  EXPECT_FALSE(fs::exists(galleryFolder() / photoName(2, true)));
  EXPECT_EQ(bytesOf(trash / "files" / photoName(2)), photo2);
  const std::string info = bytesOf(trash / "info" / (photoName(2) + ".trashinfo"));
  EXPECT_TRUE(std::regex_match(
      info, std::regex("\\[Trash Info\\]\nPath=" + (galleryFolder() / photoName(2)).string() +
                       "\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
      << info;
  EXPECT_TRUE(loggedStartingWith(
      trace("log"), "photo removed: " + (galleryFolder() / photoName(2)).string() + " to " +
                        (trash / "files").string()));
  EXPECT_EQ(dump()["state"]["photoCount"], 1);
  EXPECT_TRUE(node("restoreButton")["visible"]);
  run("back");  // the page offers it too
  EXPECT_TRUE(node("restoreButton")["visible"]);

  tapNode("restoreButton");
  passGate();
  EXPECT_EQ(bytesOf(galleryFolder() / photoName(2)), photo2);
  EXPECT_FALSE(fs::exists(trash / "files" / photoName(2)));
  EXPECT_FALSE(fs::exists(trash / "info" / (photoName(2) + ".trashinfo")));
  json s = dump()["state"];
  EXPECT_EQ(s["photoCount"], 2);
  EXPECT_EQ(s["shownPhoto"], 0);  // shown large, newest first
  EXPECT_EQ(s["canBringBack"], 0);
  EXPECT_FALSE(node("restoreButton")["visible"]);
  run("frames 2");  // its thumbnail made again
  EXPECT_EQ(readPng(galleryFolder() / photoName(2, true)).width, 4);
}

// Without a trash of the user's (the browser) the game's bin keeps a removed photo 30 days; a
// photo brought back whose number was taken meanwhile takes the next one.
TEST_F(Gallery, TheBinKeepsARemovedPhotoThirtyDays) {
  struct Page : eng::HostServices {
    double now = 1798800000;
    double wallClockSeconds() const override { return now; }
  } page;
  for (int n = 1; n <= 3; ++n) plant(photoName(n), n * 60);
  const std::string photo2 = bytesOf(galleryFolder() / photoName(2));
  start();
  eng::HostServices::install(&page);
  run("frames 1");
  toGalleryFromTitle();
  tapNode("thumbnails[1]");  // photo 2
  removeShownPhoto();
  const fs::path bin = folder / "bin";
  EXPECT_EQ(bytesOf(bin / "files" / photoName(2)), photo2);
  EXPECT_TRUE(fs::exists(bin / "info" / (photoName(2) + ".trashinfo")));
  EXPECT_FALSE(fs::exists(folder / "data" / "Trash"));

  plant(photoName(2), 250);  // another page's photo took the number
  tapNode("restoreButton");
  passGate();
  EXPECT_EQ(bytesOf(galleryFolder() / photoName(4)), photo2);
  EXPECT_EQ(dump()["state"]["photoCount"], 4);

  removeShownPhoto();  // photo 4, shown large
  auto reopen = [&] {
    tapNode("homeButton");
    tapNode("homeButton");
    run("frames 1");
    toGalleryFromTitle();
  };
  page.now += 29 * 86400;
  reopen();
  EXPECT_EQ(dump()["state"]["canBringBack"], 1);
  page.now += 2 * 86400;
  reopen();
  EXPECT_EQ(dump()["state"]["canBringBack"], 0);
  EXPECT_FALSE(node("restoreButton")["visible"]);
  EXPECT_FALSE(fs::exists(bin / "files" / photoName(4)));
  EXPECT_TRUE(loggedStartingWith(trace("log"), "the bin let go of 1 photo"));
}

// A trash holding damaged entries offers only what it can bring back; a trash that cannot take
// the photo at all leaves it to the bin.
TEST_F(Gallery, ADamagedTrashOffersNothingItCannotBringBack) {
  plant(photoName(1), 60);
  plant(photoName(2), 120);
  const fs::path trash = folder / "data" / "Trash";
  fs::create_directories(trash / "files");
  fs::create_directories(trash / "info");
  const std::string path = "Path=" + galleryFolder().string() + "/";
  const std::string date = "DeletionDate=2030-01-01T10:00:00\n";
  auto entry = [&](const std::string& name, const std::string& info, bool file) {
    if (!info.empty()) std::ofstream(trash / "info" / (name + ".trashinfo")) << info;
    if (file) std::ofstream(trash / "files" / name) << "x";
  };
  entry("photo-000007.png", "[Trash Info]\n" + path + "photo-000007.png\n" + date, false);
  entry("photo-000008.png", "[Trash Info]\n" + path + "photo-000008.png\nDeletionDate=?\n", true);
  entry("photo-000009.png", "garbage\x01\x02", true);
  entry("notes.txt", "[Trash Info]\n" + path + "notes.txt\n" + date, true);
  start();
  run("frames 1");
  toGalleryFromTitle();
  EXPECT_EQ(dump()["state"]["canBringBack"], 0);

  // The user's trash is a file: the photo goes to the bin, and comes back from there.
  run("back");
  run("frames 1");
  fs::remove_all(folder / "data");
  std::ofstream(folder / "data") << "not a folder";
  toGalleryFromTitle();
  tapNode("thumbnails[0]");
  removeShownPhoto();
  EXPECT_TRUE(fs::exists(folder / "bin" / "files" / photoName(2)));
  tapNode("restoreButton");
  passGate();
  EXPECT_TRUE(fs::exists(galleryFolder() / photoName(2)));
}

// A photo taken out is seen to go: it flies into the folder pictogram, which goes again; one that
// cannot be taken out shows a cross on the folder, and the log says why, once.
TEST_F(Gallery, ATakenOutPhotoIsSeenLeaving) {
  plant(photoName(1), 60);
  start();
  run("frames 1");
  toGalleryFromTitle();
  tapNode("thumbnails[0]");
  EXPECT_FALSE(node("exportFolder")["visible"]);
  tapNode("exportButton");
  passGate();
  EXPECT_TRUE(node("exportFolder")["visible"]);
  EXPECT_FALSE(node("exportFolder/exportFailed")["visible"]);
  const json leaving = node("leavingPhoto");
  ASSERT_FALSE(leaving.is_null());
  EXPECT_EQ(fs::path(leaving["texture"].get<std::string>()).filename(), photoName(1));
  wait(0.7);
  auto [fx, fy] = centre("exportFolder");
  auto [lx, ly] = centre("leavingPhoto");
  EXPECT_NEAR(lx, fx, 2);
  EXPECT_NEAR(ly, fy, 2);
  run("shot " + (folder / "taken-out.png").string());
  wait(2.5);
  EXPECT_FALSE(node("exportFolder")["visible"]);
  EXPECT_TRUE(loggedStartingWith(
      trace("log"), "photo taken out: " + (galleryFolder() / photoName(1)).string() + " to " +
                        (folder / "pictures").string()));

  fs::remove_all(folder / "pictures");
  std::ofstream(folder / "pictures") << "not a folder";
  tapNode("exportButton");
  passGate();
  EXPECT_TRUE(node("exportFolder")["visible"]);
  EXPECT_TRUE(node("exportFolder/exportFailed")["visible"]);
  EXPECT_TRUE(node("leavingPhoto").is_null() || !node("leavingPhoto")["visible"]);
  run("shot " + (folder / "not-taken-out.png").string());
  int said = 0;
  for (const json& e : trace("log"))
    if (e["text"].get<std::string>().rfind("photo could not be taken out", 0) == 0) {
      ++said;
      EXPECT_NE(e["text"].get<std::string>().find("cannot make the folder"), std::string::npos)
          << e["text"];
    }
  EXPECT_EQ(said, 1);
}

// A host whose pictures arrive when it is told (a page's storage answering frames later): each
// page of thumbnails and the large photo show empty frames until their pictures come, whatever
// the order they come in; a picture asked for by a view that has changed since, or by a gallery
// that has closed, is never placed; and only the shown view's pictures stay in the texture cache.
TEST_F(Gallery, PicturesThatArriveLateGoWhereTheyWereAskedFor) {
  struct Page : eng::HostServices {
    std::vector<std::pair<std::string, std::function<void(bool)>>> asked;
    std::set<std::string> unreadable;
    void fetchFile(const std::string& path, std::function<void(bool)> ready) override {
      asked.emplace_back(path, std::move(ready));
    }
    // Answers every fetch asked so far, the newest first, and those they lead to.
    void answerAll() {
      while (!asked.empty()) {
        auto [path, ready] = std::move(asked.back());
        asked.pop_back();
        ready(!unreadable.count(fs::path(path).filename().string()));
      }
    }
  } page;
  for (int n = 1; n <= 20; ++n) {
    plant(photoName(n), n * 10);
    plant(photoName(n, true), n * 10);
  }
  page.unreadable = {photoName(20, true), photoName(19, true), photoName(19)};
  start();
  eng::HostServices::install(&page);
  run("frames 1");
  toGalleryFromTitle();
  EXPECT_EQ(dump()["state"]["picturesOnTheirWay"], 6);
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(thumbnailOf(slot), "Photo_Frame.png") << slot;

  tapNode("nextButton");  // before any of the first page's pictures came
  page.answerAll();
  EXPECT_EQ(dump()["state"]["picturesOnTheirWay"], 0);
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(thumbnailOf(slot), photoName(14 - slot, true));

  tapNode("previousButton");
  page.answerAll();
  EXPECT_EQ(thumbnailOf(0), photoName(20));  // its thumbnail unreadable: the photo itself
  EXPECT_EQ(thumbnailOf(1), "Photo_Broken.png");
  EXPECT_EQ(thumbnailOf(2), photoName(18, true));

  tapNode("thumbnails[2]");  // photo 18, large
  EXPECT_EQ(textureOf("fullView"), "Photo_Frame_Large.png");
  page.answerAll();
  EXPECT_EQ(textureOf("fullView"), photoName(18));
  for (int turn = 0; turn < 3; ++turn) tapNode("nextButton");
  page.answerAll();
  EXPECT_EQ(textureOf("fullView"), photoName(15));

  run("back");  // to the page of photo 15, the first
  page.answerAll();
  const size_t pageBytes = eng::Director::shared().getTextureCache().totalBytes();
  for (int turn = 0; turn < 3; ++turn) {
    tapNode("nextButton");
    page.answerAll();
  }
  EXPECT_EQ(thumbnailOf(0), photoName(2, true));
  // Paging through the whole gallery holds no more than one page of thumbnails.
  EXPECT_LE(eng::Director::shared().getTextureCache().totalBytes(), pageBytes);

  tapNode("previousButton");
  tapNode("homeButton");  // the gallery closes with its pictures on their way
  run("frames 2");
  page.answerAll();
  run("frames 1");
  EXPECT_EQ(scene(), "Main_Screen");
}

}  // namespace
