// Pictures that a screen draws together share one GPU texture, an atlas page, so that the
// renderer's batches (one draw call per change of texture) follow the screen's layers rather
// than its number of pictures.
//
// Which pictures go together: those a frame draws among the pictures asked for since the frame
// before. Pictures asked for wait in the open group; before a frame draws, the director finds which
// of them it will draw (a walk of the scene that draws nothing) and closes the group with those
// (closeDrawn): they share pages, sent to the GPU by that frame; the others share smaller pages of
// their own, or stay textures of their own when large, and go to the GPU a bounded part a frame
// ahead of their first draw. So a screen's first frame sends what it shows and little more (a page
// of every picture the screen asked for cost its first frame the whole screen's uploads, three to
// four frames on llvmpipe), and the pictures hidden at first (a popup, the next stage's) cost no
// frame when they show. A picture that a draw needs while it still waits becomes a texture of its
// own (Texture2D::leaveAtlas).
//
// A page is a place for each picture and no pixels of its own: the renderer sends each
// picture's pixels into its place, then lets them go as it does a picture's of its own (so a
// page never doubles what its pictures cost in memory; another renderer reloads them from
// their files). Placing is shelf packing, tallest first, at the row width that needs the fewest
// pages and then the least area. Each picture sits in its page with its own edge pixels
// repeated once around it: bilinear sampling reaches at most half a texel past a picture's
// edge, where it then reads what GL_CLAMP_TO_EDGE gave the picture as a texture of its own, so
// every picture draws exactly as before, whether its edge is transparent or not, without the
// wider gutter a transparent border would need. A page lives as long as one of its pictures.
//
// Only pictures read from files (the texture cache's) join, at most the page side less the
// padding on either side; render targets are no Texture2D, and nothing in the engine repeats
// (wraps) a texture. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace eng {

class Texture2D;

class TextureAtlas {
 public:
  // The largest side of a page, in pixels, where the renderer takes more (GL_MAX_TEXTURE_SIZE
  // bounds it otherwise): what the texture cache already counts on every GLES 2 device of the
  // last decade to take. 2048 split the book's pictures over two pages that it draws in turn
  // (6 draw calls a frame instead of 1); pages are trimmed to what they hold.
  static constexpr int kMaxPageSide = 4096;
  // Edge pixels repeated around each picture (see the header).
  static constexpr int kPadding = 1;
  // The largest picture, in bytes, that shares a page with others that no frame has drawn yet:
  // making a page costs its whole storage in one frame on llvmpipe, so such pages stay small.
  static constexpr size_t kLargestUnseen = 256 * 256 * 4;

  // Enabled unless the environment has TATTOO_STUDIO_NO_ATLAS set (to compare with and without).
  TextureAtlas();
  TextureAtlas(const TextureAtlas&) = delete;
  TextureAtlas& operator=(const TextureAtlas&) = delete;
  ~TextureAtlas();

  // The renderer's largest texture side in pixels (GL_MAX_TEXTURE_SIZE), 0 without a renderer:
  // then no picture joins (nothing draws, and the pictures keep their own pixels).
  void setMaxTextureSize(int pixels) { maxTextureSize_ = pixels; }
  int pageSide() const;
  // Off: pictures from now on stay textures of their own (pages made already stay).
  void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }

  // A picture just decoded from a file joins the open group (the texture cache calls it); one
  // that cannot be in a page, or while the atlas is off, does not. Not retained.
  void add(Texture2D* texture);
  // A picture decoded ahead of being asked for: until add() it joins no group, and the renderer
  // sends it to the GPU only if a draw needs it (Texture2D::awaitsAtlas), so that when a screen
  // asks for it, it can still go into that screen's pages. Not retained.
  void expect(Texture2D* texture);
  // Makes pages of the open group's pictures that are still without a GPU copy and hold their
  // pixels, and empties the group. A group of one makes no page.
  void closeGroup();
  // closeGroup of the open group's pictures among `drawn` (those the next frame draws), then of
  // the others up to kLargestUnseen bytes each; the larger ones leave the group and stay textures
  // of their own.
  void closeDrawn(std::span<const Texture2D* const> drawn);
  // For a scene that has just entered, after the cache let go of the screens left: lets go of
  // pages less than half of which are still pictures alive (see the source); their pictures still
  // in use wait in the open group again.
  void sceneEntered();
  size_t waiting() const { return open_.size(); }

  // What the pages alive now cost on the GPU against their pictures' own bytes (RGBA8).
  struct Usage {
    size_t pages = 0, pageBytes = 0;
    size_t pictures = 0, pictureBytes = 0;
  };
  Usage usage() const;

 private:
  friend class Texture2D;
  // Whether a picture can be in a page: read from a file, pixels held, not on the GPU yet, not
  // in a page yet, and small enough, while the atlas is on.
  bool takes(const Texture2D* texture) const;
  // A picture or page that goes (or leaves its group) before the atlas.
  void forget(Texture2D* texture);

  int maxTextureSize_ = 0;
  bool enabled_ = true;
  unsigned pagesMade_ = 0;
  std::vector<Texture2D*> open_;      // the open group, in the order asked for
  std::vector<Texture2D*> expected_;  // decoded ahead, not yet asked for
  std::vector<Texture2D*> pages_;     // the pages alive
};

// Copies a picture of width x height RGBA8 pixels (top row first, rows packed) into a page of
// pageWidth pixels a row with its top left at (x, y), and its edge pixels once more around it:
// the page must have room from (x - 1, y - 1) to (x + width, y + height).
void copyWithEdges(const uint8_t* picture, int width, int height, uint8_t* page, int pageWidth,
                   int x, int y);

}  // namespace eng
