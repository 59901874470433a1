#pragma once
// Checks of what a scene-engine demo's frames show: two captures of its
// window's client area, taken apart, and pixel measures over them.

#include <cstdint>
#include <vector>

#include "TestDriver.h"

namespace vorl {

struct SceneShots {
  testdrv::Image first, later;
};

// Checks one scene's own content with gtest expectations.
typedef void (*SceneCheck)(const SceneShots&);

int luminance(uint32_t c);
int countPixels(const testdrv::Image& img, bool (*pick)(uint32_t));
int countPixelsIn(const testdrv::Image& img, int left, int top, int right, int bottom, bool (*pick)(uint32_t));
// Pixels that differ between two captures of the same size.
int changedPixels(const testdrv::Image& a, const testdrv::Image& b);

// The on-screen information: pale yellow lines in the top-left corner of
// the client area, over the scene.
const int kInfoCornerWidth = 320, kInfoCornerHeight = 90;
bool infoTextPixel(uint32_t c);
// Pixels of the rectangle that lie outside the information's corner: what
// a check of the scene's own content counts where the lines' colours would
// pass for the scene's.
int countPixelsOutsideInfo(const testdrv::Image& img, int left, int top, int right, int bottom,
                           bool (*pick)(uint32_t));
int countPixelsOutsideInfo(const testdrv::Image& img, bool (*pick)(uint32_t));

// Every line has letters in the corner's first columns, where scenes with
// text-coloured patches (a low sun) seldom reach.
const int kInfoStripWidth = 110;

struct InfoBands {
  int pixels = 0;         // text pixels in the strip
  std::vector<int> tops;  // first row of each band of rows holding text
};
// Bands of consecutive rows of the corner's first stripWidth columns that
// hold text pixels; a band must be two rows high to count (one-row specks
// are not a line).
InfoBands infoBands(const testdrv::Image& img, int stripWidth = kInfoStripWidth);
// Four lines of information in the corner, or none at all.
void expectInfoLines(const testdrv::Image& img, bool shown);

// The OpenGL scenes of the catalogue, one check each.
void checkGlParticles(const SceneShots& s);
void checkGlTessellationFilled(const SceneShots& s);
void checkGlTessellationOutlines(const SceneShots& s);
void checkGlSeascape(const SceneShots& s);
void checkGlPhongTorus(const SceneShots& s);
void checkGlRgbTriangle(const SceneShots& s);
void checkGlInstancedCubes(const SceneShots& s);
void checkGlExplodedTorus(const SceneShots& s);
void checkGlSphereMap(const SceneShots& s);
void checkGlCellShading(const SceneShots& s);
void checkGlAlienCorridor(const SceneShots& s);
void checkGlRainForest(const SceneShots& s);
void checkGlRadialBlur(const SceneShots& s);
void checkGlRhodium(const SceneShots& s);
void checkGlSpirvStar(const SceneShots& s);
// A Vulkan scene in the catalogue (its content has a test of its own): a
// picture of several colours that changes.
void checkVkDrawsAndMoves(const SceneShots& s);

} // namespace vorl
