// The pictures each screen's set-up asks the texture cache for, in the order it asks, so that
// they can be decoded ahead: while the screen before shows (TextureCache::prefetch), and side by
// side while the screen is made (TextureCache::prefetchForSetUp). A picture a set-up asks for
// that is missing here is only decoded later, on the game thread, as it always was; the game
// tests check that every set-up finds its pictures here.
#pragma once

#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace screen_pictures {

std::vector<std::string> title();
std::vector<std::string> choice();
std::vector<std::string> book();
// Design 1 to 6, on the body area the shared globals choose (as the play area reads them).
std::vector<std::string> playArea(int design);
std::vector<std::string> dressUp();
// The gallery's own pictures (the photos' come from the writable folder, as it shows them).
std::vector<std::string> gallery();
// What putting items on shows beyond the dress-up's set-up: the hearts, and the worn layers
// beyond those it starts with, each category's first page first, then the later pages (the
// order a child meets them).
std::vector<std::string> wardrobe();

// Asks the running director's texture cache to decode them ahead (see the header comment).
void prefetch(const std::vector<std::string>& names);
// The same a tenth of a second from now, for a screen that has just shown: reading the files
// then keeps its first frame as quick as it was.
void prefetchSoon(eng::Node* screen, std::vector<std::string> names);
void prefetchForSetUp(const std::vector<std::string>& names);

}  // namespace screen_pictures
