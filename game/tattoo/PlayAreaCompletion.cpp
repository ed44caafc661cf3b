// Completion: praise, the hand-over from tracing to the transfer, the Done action that sparkles
// and saves the painted tattoo as a picture, and what happens once the picture is written.
#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/render/PictureSaver.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "game/app/Praise.h"
#include "game/app/SharedGlobals.h"
#include "game/gallery/AfterDone.h"
#include "game/gallery/Camera.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

namespace {
constexpr const char* kSavedPicture = "Image_Save_1.png";

// Rows [top, top + height) of a picture (empty when they are not all in it).
Image rowsOf(const Image& image, int top, int height) {
  if (top < 0 || height <= 0 || top + height > image.height) return {};
  const size_t stride = static_cast<size_t>(image.width) * 4;
  Image rows;
  rows.width = image.width;
  rows.height = height;
  const auto from = image.pixels.begin() + static_cast<long>(stride * static_cast<size_t>(top));
  rows.pixels.assign(from, from + static_cast<long>(stride * static_cast<size_t>(height)));
  return rows;
}
}  // namespace

void TattooPlayArea::sound_method(float) {
  playPraise();
}

void TattooPlayArea::tatooo_completed(float) {
  if (stage != WatchingOutlineAppear) return;
  if (design_.completedRequiresStrokePass >= 0 && strokePass != design_.completedRequiresStrokePass)
    return;
  stage = TappingOutlineSheet;

  // The tracing board leaves to the left.
  auto leave = [](Node* n, Vec2 to) {
    n->runAction(Sequence::create({DelayTime::create(0.8), MoveTo::create(0.8, to)}));
  };
  leave(drawingBoard, design(-1200, 322.10f));
  leave(strokeBarFrame, design(-1200, 570.69f));
  leave(outline, design(-1200, 570.69f));

  // The whole body makes way for the close-up.
  if (bodyView && bodyCloseUp) {
    Vec2 closeUpAt = back_view == 1  ? design(773.57f, 384.00f)
                     : leg_view == 1 ? design(design_.legCloseUpX, 385.00f)
                                     : design(773.57f, 383.00f);
    bodyView->runAction(
        Sequence::create({DelayTime::create(1), MoveTo::create(0.8, design(1200, 365.03f))}));
    bodyCloseUp->runAction(
        Sequence::create({DelayTime::create(1.2), MoveTo::create(0.8, closeUpAt)}));
  }
  indicator->runAction(Sequence::create({DelayTime::create(1.9), FadeIn(0.8)}));

  // The transfer sheets fly in to the middle of the screen.
  auto flyIn = [](Node* n, Vec2 to) {
    n->runAction(Sequence::create({DelayTime::create(2.3), MoveTo::create(0.8, to)}));
  };
  flyIn(transferPaper, design(337.29f, 323.10f));
  flyIn(outlineSheet, design(339.29f, 310.12f));
  flyIn(glueSheet, design(337.29f, 323.10f));

  // The arrow shows the drag from the sheets to the body.
  hintArrow->runAction(Sequence::create({DelayTime::create(3.3), FadeIn(0.1)}));
  hintArrow->runAction(RepeatForever::create(Sequence::create(
      {Hide::create(), MoveTo::create(0.5, design(359.25f, 487.83f)), Show::create(),
       MoveTo::create(1, design(776.57f, 412.95f)), MoveTo::create(1, design(776.57f, 390.99f))})));
  keepProgress();
}

void TattooPlayArea::done() {
  // One Done per play area: the button takes half a second to shrink away, and a second tap in
  // that time must not save and sparkle again.
  if (stage != Colouring) return;
  colourIndex = 0;
  stage = Finished;
  // The keepsake (the close-up with the finished tattoo as the child sees it now, before the
  // star sparkles come, and without the buttons, the palette, the arrow and the drifting
  // sparkles) and the saved picture (the tattoo's parts alone) share one film, one above the
  // other, read back at once; the picture saver's worker cuts it in two. (starParticles still
  // names the end-of-tracing burst, which may have removed itself.)
  const int width = static_cast<int>(winSize.width), height = static_cast<int>(winSize.height);
  const size_t filmBytes = static_cast<size_t>(width) * 2 * static_cast<size_t>(height) * 4;
  RenderTexture* film = RenderTexture::create(width, 2 * height);
  film->beginInArea({0, 0, winSize.width, winSize.height});
  exposeScreen(film, this, {homeButton, doneButton, colourPanel, hintArrow, coverParticles});
  film->end();
  film->beginInArea({0, winSize.height, winSize.width, winSize.height});
  for (int k = 0; k < design_.partCount(); ++k) film->draw(parts[static_cast<size_t>(k)]);
  for (int j = 0; j < design_.strokeCount(); ++j) film->draw(outlineParts[static_cast<size_t>(j)]);
  film->end();
  std::optional<Image> read = film->takePixels(filmStorage.take(filmBytes));
  sound_method(0);

  starParticles = ParticleSystem::create("star_blink_star.plist");
  starParticles->setPosition(design(512, 384));
  starParticles->setScale(scaleX, scaleY);
  starParticles->setDuration(5);
  addChild(starParticles, 20, "starParticles");
  playEffectOnce(kClickSound);
  doneButton->stopAllActions();
  doneButton->runAction(
      Sequence::create({ScaleTo::create(0.5, 0), MoveTo::create(0.1, {2000, 2000})}));

  saveName = kSavedPicture;
  const std::string fullPath = FileUtils::shared().writablePath() + saveName;
  auto pixels = read ? std::make_shared<const Image>(std::move(*read)) : nullptr;
  // Filled on the worker before the call-back, which hands it to the album.
  auto photo = std::make_shared<Image>();
  // On the back the saved picture is shown once written: its pixels as a texture holds them
  // (the file's, premultiplied), made on the worker too, so the call-back need not read and
  // decode the file again on the game thread.
  auto preview = back_view == 1 ? std::make_shared<Image>() : nullptr;
  // The screen may be gone by the time the picture is written (the child left through the
  // popup): keep it alive for the call-back, which then does nothing.
  RefPtr<TattooPlayArea> self(this);
  PictureSaver::save(
      {PictureFile{fullPath, nullptr}},
      [pixels, photo, preview, height](std::vector<PictureFile>& pictures) mutable {
        if (!pixels) return;
        *photo = opaquePhotoFrom(*pixels, 0, height);
        Image saved = rowsOf(*pixels, height, height);
        // The film goes before the preview comes: no more pictures at once than before.
        pixels.reset();
        unpremultiplyAlpha(saved.pixels);
        if (preview) {
          // Straight, then premultiplied again: exactly what decoding the file would give.
          *preview = saved;
          premultiplyAlpha(preview->pixels);
        }
        pictures.front().image = std::make_shared<const Image>(std::move(saved));
      },
      [self, photo, preview, fullPath](const std::vector<bool>& written) {
        if (self->isRunning()) self->saveToFileCallback(written.front(), preview);
        afterTattooSaved(self.get(), self->design_.number, photo);
      });

  const float m = meanScale();
  colourPanel->runAction(Sequence::create(
      {EaseBackIn(MoveTo::create(0.5, design(-500.34f, 487.83f))), ScaleTo::create(0.1, 0, m)}));

  if (back_view == 1) {
    // The close-up gives way to the whole back, where the saved picture will show.
    for (int k = 0; k < design_.partCount(); ++k) parts[static_cast<size_t>(k)]->setVisible(false);
    for (int j = 0; j < design_.strokeCount(); ++j)
      outlineParts[static_cast<size_t>(j)]->setVisible(false);
    outlineSheet->setVisible(false);
    if (bodyView) bodyView->runAction(MoveTo::create(0.5, design(777.56f, 365.03f)));
    if (bodyCloseUp) bodyCloseUp->runAction(MoveTo::create(0.5, design(2000, 384.00f)));
  }
}

void TattooPlayArea::getTheFilmReady() {
  const size_t width = static_cast<size_t>(winSize.width);
  const size_t height = static_cast<size_t>(winSize.height);
  filmStorage.prepare(width * 2 * height * 4);
}

void TattooPlayArea::saveToFileCallback(bool ok, std::shared_ptr<Image> preview) {
  AudioEngine::shared().stopAllEffects();
  playEffectOnce("Claping.mp3");
  if (back_view != 1) return;
  // The cache lets go of the play area's pictures here, as it did when the preview was read from
  // the file: keeping them made the screens after this one set up slower (the books' first frames
  // by 4 - 9 ms), their pictures decoded ahead in less room.
  Director::shared().getTextureCache().removeAllTextures();
  savedPath = FileUtils::shared().writablePath() + saveName;
  // A picture that could not be written shows no preview rather than one of what is not kept.
  if (!ok || !preview || preview->empty()) return;
  Texture2D* picture = Texture2D::createPremultiplied(std::move(*preview), savedPath);
  // Once on the GPU the texture lets its pixels go, and a new GL context reads them from the
  // file, which holds the same.
  picture->setSourcePath(savedPath);
  savedPreview = Sprite::createWithTexture(picture);
  savedPreview->setScale(0);
  savedPreview->setOpacity(0);
  addChild(savedPreview, 50, "savedPreview");
  savedPreview->setScale(meanScale() / 2);
  savedPreview->setPosition(design(701.69f, 481.84f));
  savedPreview->runAction(Sequence::create({DelayTime::create(0.5), FadeIn(0.2)}));
}
