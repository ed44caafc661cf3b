"""The asset names the game asks for, exactly as it spells them (spaces, parentheses and
misspellings included). tools/assets/names.txt is written from this list."""

from designs import DESIGNS, PARTS, PIECES


def _seq(fmt, n, start=1):
    return [fmt % i for i in range(start, n + start)]


PICTURE_NAMES = [
    # title screen
    "Main-Screen_Bg.png", "Play_Button.png", "Charecter.png", "eye-Blink.png", "Title_hrrrr.png",
    # activity choice
    "bg.png", "level_Home.png", "Title.png", "clouds.png", "bubble.png", "btn_Home.png",
    *_seq("level_back_title%d.png", 4), *_seq("level_Back_View%d.png", 4),
    # book
    "Black_Bg.png", "Book_bottom_View.png", "Book_Front.png", "Book_Page.png",
    *_seq("page_Tattoo_ (%d).png", len(DESIGNS)), "Tattoo_Selection_title.png", "Animation_butterfly.png",
    "Next_Button.png", "Refresh.png", "video_button.png",
    # leave popup
    "Pop_Exit_Panel.png", "trans-bg_new.png", "YES.png", "NO.png", "more_games.png",
    # play areas
    "Background_1.png", "Drawing_Board.png", "horigental_Bottom.png", "horigental_top.png",
    "Animation.png", "Yellow_dote.png", "green_dote.png", "Icon-29.png", "Pencil_Draw.png",
    "Coloring_Dark_Outline.png", "Back_View.png", "Normal_View_Charecter.png", "Back_View_Ch.png",
    "Leg_View_Charecter.png", "Hand_View_Charecter.png", "Indicator.png",
    "Transparent_Papper_1.png", "Transparent_Glue_Papper.png", "arrow_use.png",
    *_seq("towel_%d.png", 3), "level-sc.png", "Done.png", "Share_btn.png", "Bottom.png", "Top.png",
    *_seq("Tattoo_Color_Box_ (%d).png", 10), "Tattoo_Color_Box_ (13).png",
    "Tatto_1_Outline.png", *["Tatto_%d_Black_Outline.png" % k for k in DESIGNS[1:]],
    *["Tatto_%d_green_stroke.png" % k for k in DESIGNS],
    *["Tattoo_%d_Outline_%d.png" % (k, v) for k in DESIGNS for v in (1, 2)],
]

OUTLINE_PIECES = {k: len(PIECES[k]) for k in DESIGNS}
PART_COUNTS = {k: len(PARTS[k]) for k in DESIGNS}
for _k, _n in OUTLINE_PIECES.items():
    PICTURE_NAMES += _seq("Tatto_%d_Outline_Part_ (%%d).png" % _k, _n)
for _k, _n in PART_COUNTS.items():
    fmt = "Tattoo_3_Part_(%d).png" if _k == 3 else "Tattoo_%d_Part_ (%%d).png" % _k
    PICTURE_NAMES += _seq(fmt, _n)

# dress-up
PICTURE_NAMES += ["Backgrounds.png", "Dressup View_Objects_Panel.png",
                  "Dressup View_Button_Slide Panel.png", *_seq("Cloth_%d_Button.png", 5),
                  "Dressup view_Charecter_Body.png", "Dressup view_eye-Blink.png"]
for panel, use, n in (("Dressup view_Panel_Objects_Cloth_1_ (%d).png", "Dressup view_Use_Objects_Cloth_1_ (%d).png", 10),
                      ("Dressup view_Panel_Objects_Hat_ (%d).png", "Dressup view_Use_Objects_Hat_back_ (%d).png", 10),
                      ("Dressup view_Panel_Objects_Neckless_ (%d).png", "Dressup view_Use_Objects_Neckless_ (%d).png", 7),
                      ("Dressup view_Panel_Objects_perse_1_ (%d).png", "Dressup view_Use_Objects_perse_1_ (%d).png", 5),
                      ("Dressup view_Panel_Objects_Shoes_(%d).png", "Dressup view_Use_Objects_Shoes_ (%d).png", 5)):
    PICTURE_NAMES += _seq(panel, n) + _seq(use, n)

# gallery and keepsakes
PICTURE_NAMES += ["Gallery_Button.png", "Camera_Button.png", "Again_Button.png", "Book_Button.png",
                  "Gallery_Bg.png", "Photo_Frame.png", "Photo_Frame_Large.png",
                  "Gallery_Empty.png", "Camera_Flash.png", "Photo_Broken.png"]
# grown-ups' corner (the popup's YES.png and NO.png are listed with it above)
PICTURE_NAMES += ["Settings_Button.png", "Gate_Panel.png", *_seq("Gate_Digit_%d.png", 10, 0),
                  "Gate_Times.png", "Gate_Equals.png", "Gate_Answer_Slot.png",
                  *_seq("Gate_Key_%d.png", 10, 0), "Gate_Close.png", "Settings_Panel.png",
                  "Toggle_Music_On.png", "Toggle_Music_Off.png", "Toggle_Effects_On.png",
                  "Toggle_Effects_Off.png", "Photo_Remove.png", "Photo_Export.png",
                  "Photo_Remove_Confirm.png", "Photo_Restore.png", "Export_Folder.png",
                  "Export_Failed.png", "Info_Button.png",
                  "Toggle_LittleHands_On.png", "Toggle_LittleHands_Off.png",
                  "Toggle_LeftHand_On.png", "Toggle_LeftHand_Off.png",
                  "Keepsakes_Safe.png", "Keepsakes_At_Risk.png", "Hint_Hand.png"]
# coming back to the work in progress
PICTURE_NAMES += [*_seq("Continue_Tattoo_%d.png", len(DESIGNS)), "Continue_DressUp.png"]

PARTICLE_NAMES = ["cover_final_.plist", "pa_for_donut.plist", "star_blink_star.plist",
                  "dress_final.plist"]

PRAISE = {  # file: what it says
    "perfect.mp3": "Perfect!", "cool.mp3": "Cool!", "Thank_You.mp3": "Thank you!",
    "amzing.mp3": "Amazing!", "Excellent.mp3": "Excellent!", "oh_wow.mp3": "Oh, wow!",
    "good.mp3": "Good!", "Vary_Good.mp3": "Very good!", "alright.mp3": "All right!",
    "You Vary Talanted.mp3": "You are very talented!", "Well_Done.mp3": "Well done!",
    "Yes1.mp3": "Yes!", "Congratulation.mp3": "Congratulations!", "looks_great.mp3": "Looks great!",
    "Nicely_Done.mp3": "Nicely done!",
}

EFFECT_NAMES = ["bottom icon click.mp3", "magic_wand_success.mp3", "maze_success.mp3",
                "page_turn_sound_fina.mp3", "Button_Drop_Sound.wav", "panel_come.mp3",
                "sfx_heart.mp3", "towel.mp3", "fill_up_bar.mp3", "pen_final_plindo.mp3",
                "tool_fly_in.mp3", "present_from_clicking_box.mp3", "selected.mp3", "add.mp3",
                "Claping.mp3", "Button_Click.mp3", "change2_2.mp3", "coloring_selected.mp3",
                # gallery and keepsakes
                "camera_shutter.mp3"]
MUSIC = "background2.mp3"

SOUND_NAMES = list(PRAISE) + EFFECT_NAMES + [MUSIC]
