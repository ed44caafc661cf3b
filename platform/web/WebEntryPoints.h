// The web host's entry points: the C functions the page scripts (platform/web/page/*.js) call,
// as Module._ts_web_* (ts_web_command through ccall). Declared once here, defined in WebHost.cpp
// (each kept in the program by EMSCRIPTEN_KEEPALIVE there); the calls the other way are in
// PageScript.h.
#pragma once

extern "C" {

// ---- start.js
// The writable folder is read back: the game starts once the title's package is in too.
void ts_web_start();
// One browser animation frame.
void ts_web_tick();
// One driver command (window.tattooStudio.command); the answer lives until the next call.
const char* ts_web_command(const char* line);
// The clock back to real time (window.tattooStudio.release).
void ts_web_release_clock();
// The clock held as by a command, for a command that waits for pictures being decoded.
void ts_web_hold_clock();
// The page goes into the background or away: a save under way finishes, the folder is stored.
void ts_web_leaving();

// ---- packages.js
// A package that has landed is about to be written into the asset folder.
void ts_web_package_landing();

// ---- the pixel test (tests/web/pictures_test.mjs, through ccall)
// A picture file as the texture cache uploads it: a buffer to free (the width and the height as
// 32-bit numbers, then the premultiplied pixels), or null when the file gives no picture.
unsigned char* ts_web_uploaded_picture(const char* path);

// ---- storage.js
// Another page of the site changed files of the writable folder.
void ts_web_folder_changed();
// IndexedDB's answer to the game's request `id` for a file (tsStorage.fetch): readable 1 or 0.
void ts_web_file_fetched(int id, int readable);

// ---- PageScript.cpp (ts_page_decode_png)
// The browser's decode of the PNG of request `id`: `size` bytes of the decoded-picture form at
// `data` (the page frees them after the call), or null when the browser could not decode it.
void ts_web_picture_decoded(int id, const unsigned char* data, int size);

// ---- context.js
// The page gave the canvas a new backing store, width x height pixels.
void ts_web_canvas_resized(int width, int height);

// ---- input.js
// Pointer input in frame pixels (1024 x 768); phase: 0 down, 1 move, 2 up, 3 cancel.
void ts_web_pointer(int phase, int id, float x, float y);
// The canvas's size on the glass, in millimetres.
void ts_web_screen_mm(float width, float height);
// The back key (Escape, Backspace) pressed (1) or released (0).
void ts_web_back_key(int pressed);
// The platform's back: 1 the game took it, 0 the browser's back goes on to leave the page.
int ts_web_history_back();
// The game runs (1) or pauses as in the background (0).
void ts_web_visibility(int visible);

// ---- context.js
void ts_web_context_lost();
void ts_web_context_restored();

// ---- audio.js
// The page cannot make sound: the game plays silent.
void ts_web_audio_unavailable();

}  // extern "C"
