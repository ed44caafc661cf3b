// Pictures that a screen draws together share one GPU texture, an atlas page, so that the
// renderer's batches (one draw call per change of texture) follow the screen's layers rather
// than its number of pictures.
//
// Which pictures go together: those decoded between two closes of the open group. The director
// closes it when a scene enters (sceneEntered) and after each frame, so the pictures a scene asks
// for while it is made (before it enters, or in the frame before) share its pages, and a picture
// asked for in the middle of a scene joins the others asked for in the same frame. A picture that a
// draw needs while it still waits (asked for and drawn in the same frame) becomes a texture of its
// own instead (Texture2D::leaveAtlas): a page cannot be made before the group is complete.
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
  // closeGroup for a scene that has just entered, after the cache let go of the screens left;
  // first lets go of pages less than half of which are still pictures alive (see the source).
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
