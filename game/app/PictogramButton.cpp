/*
 * Builds a picture button from a design position and moves the press handler into its touch
 * listener. The scale is worked out from the window here, because the parent may be a plain node
 * without a screen's metrics.
 */
#include "game/app/PictogramButton.h"

#include "engine/core/Director.h"
#include "game/app/GameScreen.h"

eng::Button* addPictogramButton(eng::Node* parent, const std::string& picture, float x, float y,
                                const std::string& name, int z, std::function<void()> onPress,
                                bool click) {
  const eng::Size win = eng::Director::shared().getWinSize();
  const float scaleX = win.width / 1024, scaleY = win.height / 768;
  eng::Button* button = eng::Button::create(picture, picture, "");
  button->setPosition(x * scaleX, y * scaleY);
  button->setScale(scaleX, scaleY);
  button->addTouchEventListener(
      [onPress = std::move(onPress), click](eng::Ref*, eng::Button::TouchEventType type) {
        // Later events of the same touch are dropped, so one press runs the handler once.
        if (type != eng::Button::TouchEventType::Began) return;
        if (click) playEffectOnce(kClickSound);
        if (onPress) onPress();
      });
  parent->addChild(button, z, name);
  return button;
}
