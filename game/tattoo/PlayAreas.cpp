#include "game/tattoo/PlayAreas.h"

eng::Scene* createPlayAreaScene(int design) {
  switch (design) {
    case 1:
      return Tatoo_Draw_Playarea_one::createScene();
    case 2:
      return Tatoo_Draw_Playarea_two::createScene();
    case 3:
      return Tatoo_Draw_Playarea_three::createScene();
    case 4:
      return Tatoo_Draw_Playarea_four::createScene();
    case 5:
      return Tatoo_Draw_Playarea_five::createScene();
    case 6:
      return Tatoo_Draw_Playarea_six::createScene();
    default:
      return nullptr;
  }
}
