#include "SceneChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace vorl {

using testdrv::blue;
using testdrv::green;
using testdrv::Image;
using testdrv::red;

int luminance(uint32_t c) { return (2 * red(c) + 5 * green(c) + blue(c)) / 8; }

int countPixels(const Image& img, bool (*pick)(uint32_t)) {
  return countPixelsIn(img, 0, 0, img.width, img.height, pick);
}

int countPixelsIn(const Image& img, int left, int top, int right, int bottom, bool (*pick)(uint32_t)) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, img.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, img.width); ++x) n += pick(img.at(x, y)) ? 1 : 0;
  return n;
}

int changedPixels(const Image& a, const Image& b) {
  if (a.pixels.size() != b.pixels.size()) return 0;
  int n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i] ? 1 : 0;
  return n;
}

bool infoTextPixel(uint32_t c) { return red(c) > 225 && green(c) > 225 && blue(c) > 180 && blue(c) < 240; }

int countPixelsOutsideInfo(const Image& img, int left, int top, int right, int bottom, bool (*pick)(uint32_t)) {
  return countPixelsIn(img, left, top, right, bottom, pick) -
         countPixelsIn(img, std::max(left, 0), std::max(top, 0), std::min(right, kInfoCornerWidth),
                       std::min(bottom, kInfoCornerHeight), pick);
}

int countPixelsOutsideInfo(const Image& img, bool (*pick)(uint32_t)) {
  return countPixelsOutsideInfo(img, 0, 0, img.width, img.height, pick);
}

InfoBands infoBands(const Image& img, int stripWidth) {
  InfoBands bands;
  int runStart = -1;
  for (int y = 0; y <= kInfoCornerHeight && y <= img.height; ++y) {
    int inRow = 0;
    if (y < kInfoCornerHeight && y < img.height)
      for (int x = 0; x < stripWidth && x < img.width; ++x) inRow += infoTextPixel(img.at(x, y)) ? 1 : 0;
    bands.pixels += inRow;
    if (inRow > 0 && runStart < 0) runStart = y;
    if (inRow == 0 && runStart >= 0) {
      if (y - runStart >= 2) bands.tops.push_back(runStart);
      runStart = -1;
    }
  }
  return bands;
}

void expectInfoLines(const Image& img, bool shown) {
  if (shown) {
    const InfoBands bands = infoBands(img);
    EXPECT_EQ(bands.tops.size(), 4u) << "four lines of information at " << img.width << "x" << img.height;
    EXPECT_GT(bands.pixels, 200) << "text pixels at " << img.width << "x" << img.height;
  } else {
    EXPECT_EQ(countPixelsIn(img, 0, 0, kInfoCornerWidth, kInfoCornerHeight, infoTextPixel), 0)
        << "no information lines at " << img.width << "x" << img.height;
  }
}

namespace {

int frameOf(const Image& img) { return img.width * img.height; }

bool closeTo(uint32_t c, int r, int g, int b, int tolerance) {
  return std::abs(red(c) - r) <= tolerance && std::abs(green(c) - g) <= tolerance && std::abs(blue(c) - b) <= tolerance;
}

// Pixels whose colour is within tolerance of (r, g, b).
int countNear(const Image& img, int r, int g, int b, int tolerance) {
  int n = 0;
  for (uint32_t c : img.pixels) n += closeTo(c, r, g, b, tolerance) ? 1 : 0;
  return n;
}

void expectMoves(const SceneShots& s, int fraction, const char* what) {
  EXPECT_GT(changedPixels(s.first, s.later), frameOf(s.first) / fraction) << what;
}

// Changes of a row between "on" and "off" pixels, as picked.
int runsAlongRow(const Image& img, int y, bool (*on)(uint32_t)) {
  int changes = 0;
  bool last = on(img.at(0, y));
  for (int x = 1; x < img.width; ++x) {
    const bool now = on(img.at(x, y));
    changes += now != last ? 1 : 0;
    last = now;
  }
  return changes;
}

} // namespace

// Points of light on a near-black ground: most of the frame dark, many
// small bright spots, each with dark pixels close round it.
void checkGlParticles(const SceneShots& s) {
  const Image& img = s.first;
  auto dark = [](uint32_t c) { return luminance(c) < 24; };
  auto bright = [](uint32_t c) { return std::max(red(c), std::max(green(c), blue(c))) > 120; };
  EXPECT_GT(countPixels(img, dark), frameOf(img) / 2) << "a dark ground";
  int brightCount = 0, isolated = 0;
  for (int y = 1; y + 1 < img.height; ++y)
    for (int x = 1; x + 1 < img.width; ++x) {
      // The information's letters would pass for points; no particle has
      // their colour (red and green alike, blue below them).
      const uint32_t c = img.at(x, y);
      if (!bright(c)) continue;
      if (x < kInfoCornerWidth && y < kInfoCornerHeight && std::abs(red(c) - green(c)) <= 6 && blue(c) < red(c))
        continue;
      ++brightCount;
      int darkAround = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) darkAround += dark(img.at(x + dx, y + dy)) ? 1 : 0;
      isolated += darkAround >= 3 ? 1 : 0;
    }
  EXPECT_GT(brightCount, 2000) << "many points";
  EXPECT_GT(isolated, brightCount / 3) << "points, not areas: " << isolated << " of " << brightCount;
  expectMoves(s, 50, "the points travel");
}

// The tessellated wave surface, height-coloured from deep blue to pale
// yellow, over its grey ground.
bool tessGround(uint32_t c) { return closeTo(c, 26, 26, 31, 3); }
bool paleYellow(uint32_t c) {
  return red(c) > 150 && green(c) > 150 && red(c) > blue(c) + 40 && std::abs(red(c) - green(c)) < 30;
}
bool deepBlue(uint32_t c) { return blue(c) > red(c) + 60 && blue(c) > 100 && green(c) >= red(c); }

void expectWaveSurface(const Image& img, int fraction) {
  EXPECT_TRUE(tessGround(img.at(2, 2))) << std::hex << img.at(2, 2);
  EXPECT_GT(countPixels(img, deepBlue), frameOf(img) / fraction) << "troughs in deep blue";
  EXPECT_GT(countPixels(img, paleYellow), frameOf(img) / fraction) << "crests in pale yellow";
}

// Filled: a wide band of surface across the middle row, unbroken.
void checkGlTessellationFilled(const SceneShots& s) {
  const Image& img = s.first;
  expectWaveSurface(img, 60);
  EXPECT_LT(runsAlongRow(img, img.height * 6 / 10, tessGround), 6) << "a filled surface, not outlines";
  EXPECT_GT(countPixelsIn(img, 0, img.height * 6 / 10, img.width, img.height * 6 / 10 + 1,
                          [](uint32_t c) { return !tessGround(c); }),
            img.width / 2);
  expectMoves(s, 50, "the waves travel");
}

// The same surface drawn as the outlines of its tessellated triangles: the
// ground shows between the lines all across it.
void checkGlTessellationOutlines(const SceneShots& s) {
  const Image& img = s.first;
  expectWaveSurface(img, 400);
  int most = 0;
  for (int percent : {40, 45, 50, 55, 60}) most = std::max(most, runsAlongRow(img, img.height * percent / 100, tessGround));
  EXPECT_GE(most, 30) << "lines with the ground between them";
  EXPECT_GT(countPixels(img, tessGround), frameOf(img) / 2) << "outlines cover little";
  expectMoves(s, 200, "the waves travel");
}

// A sea under an evening sky: a warm sky with a bright sun above, blue water
// below, moving swells.
void checkGlSeascape(const SceneShots& s) {
  const Image& img = s.first;
  EXPECT_GT(countPixelsIn(img, 0, img.height / 2, img.width, img.height,
                          [](uint32_t c) { return blue(c) > red(c) + 10 && blue(c) > green(c); }),
            frameOf(img) * 3 / 10)
      << "blue water below";
  EXPECT_GT(countPixelsOutsideInfo(img, 0, 0, img.width, img.height / 3,
                                   [](uint32_t c) { return red(c) > blue(c) + 20; }),
            frameOf(img) / 20)
      << "a warm sky";
  EXPECT_GT(countPixelsOutsideInfo(img, 0, 0, img.width, img.height / 3, [](uint32_t c) { return luminance(c) > 245; }),
            100)
      << "the sun";
  int changedBelow = 0;
  for (int y = img.height / 2 + 20; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) changedBelow += img.at(x, y) != s.later.at(x, y) ? 1 : 0;
  EXPECT_GT(changedBelow, frameOf(img) / 20) << "the swells move";
}

// An orange torus on a dark blue-grey ground with a white highlight and a
// side turned from the light.
void checkGlPhongTorus(const SceneShots& s) {
  const Image& img = s.first;
  EXPECT_TRUE(closeTo(img.at(2, 2), 26, 26, 38, 4)) << std::hex << img.at(2, 2);
  EXPECT_GT(countPixels(img, [](uint32_t c) { return red(c) > blue(c) + 60 && red(c) > green(c) + 40; }),
            frameOf(img) / 10)
      << "an orange torus";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return red(c) > 230 && green(c) > 200 && blue(c) > 180; }), 0)
      << "a specular highlight";
  expectMoves(s, 100, "the torus turns");
}

// A red, green and blue triangle on a dark blue ground: pure corners, mixed
// inside, and turning.
void checkGlRgbTriangle(const SceneShots& s) {
  const Image& img = s.first;
  EXPECT_TRUE(closeTo(img.at(2, 2), 13, 13, 26, 4)) << std::hex << img.at(2, 2);
  EXPECT_GT(countPixels(img, [](uint32_t c) { return red(c) > 180 && green(c) < 60 && blue(c) < 60; }), 50) << "red";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return green(c) > 180 && red(c) < 60 && blue(c) < 60; }), 50) << "green";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return blue(c) > 180 && red(c) < 60 && green(c) < 60; }), 50) << "blue";
  // Interpolated colours sum to about one: nothing near white (but the
  // information's lines).
  EXPECT_EQ(countPixelsOutsideInfo(img, [](uint32_t c) { return luminance(c) > 200; }), 0) << "no white";
  expectMoves(s, 100, "the triangle turns");
}

// A grid of cubes, each tinted by its place (red across, blue down).
void checkGlInstancedCubes(const SceneShots& s) {
  const Image& img = s.first;
  auto reddish = [](uint32_t c) { return red(c) > blue(c) + 40; };
  auto bluish = [](uint32_t c) { return blue(c) > red(c) + 40; };
  EXPECT_GT(countPixels(img, reddish), frameOf(img) / 100) << "cubes at the red end";
  EXPECT_GT(countPixels(img, bluish), frameOf(img) / 100) << "cubes at the blue end";
  auto ground = [](uint32_t c) { return closeTo(c, 20, 20, 31, 5); };
  int most = 0;
  for (int percent : {40, 50, 60}) most = std::max(most, runsAlongRow(img, img.height * percent / 100, ground));
  EXPECT_GE(most, 16) << "many separate cubes across a row";
  expectMoves(s, 50, "the cubes bob and turn");
}

// A torus of orange triangles flying apart: the ground shows between them.
void checkGlExplodedTorus(const SceneShots& s) {
  auto ground = [](uint32_t c) { return closeTo(c, 13, 13, 20, 5); };
  auto orange = [](uint32_t c) { return red(c) > blue(c) + 50 && red(c) > 60; };
  bool apart = false;
  for (const Image* img : {&s.first, &s.later}) {
    EXPECT_GT(countPixels(*img, orange), frameOf(*img) / 40) << "orange pieces";
    int most = 0;
    for (int percent : {35, 45, 55, 65}) most = std::max(most, runsAlongRow(*img, img->height * percent / 100, ground));
    apart = apart || most >= 20;
  }
  EXPECT_TRUE(apart) << "pieces with the ground between them";
  expectMoves(s, 50, "the pieces move");
}

// A torus mirroring a sky and a chequered ground: both checker tones and
// the sky's blue on it, alternating along its rows.
void checkGlSphereMap(const SceneShots& s) {
  const Image& img = s.first;
  EXPECT_GT(countPixels(img, [](uint32_t c) { return blue(c) > 200 && blue(c) > red(c) + 20; }), frameOf(img) / 100)
      << "the sky in the mirror";
  auto lightCheck = [](uint32_t c) { return closeTo(c, 140, 102, 64, 25); };
  auto darkCheck = [](uint32_t c) { return closeTo(c, 77, 64, 38, 20); };
  EXPECT_GT(countPixels(img, lightCheck), frameOf(img) / 200) << "light squares";
  EXPECT_GT(countPixels(img, darkCheck), frameOf(img) / 200) << "dark squares";
  expectMoves(s, 100, "the torus turns");
}

// A toon-shaded blue torus with an ink outline on a pale ground: a few flat
// bands of one hue, and near-black outline pixels.
void checkGlCellShading(const SceneShots& s) {
  const Image& img = s.first;
  EXPECT_TRUE(closeTo(img.at(2, 2), 217, 217, 204, 4)) << std::hex << img.at(2, 2);
  EXPECT_GT(countPixels(img, [](uint32_t c) { return luminance(c) < 20; }), frameOf(img) / 200) << "ink outlines";
  // The bands: 1.0, 0.7, 0.45 and 0.25 of (0.2, 0.65, 1.0).
  const int bands[4][3] = {{51, 166, 255}, {36, 116, 179}, {23, 75, 115}, {13, 41, 64}};
  int banded = 0, distinctBands = 0;
  for (const auto& b : bands) {
    const int n = countNear(img, b[0], b[1], b[2], 3);
    banded += n;
    distinctBands += n > frameOf(img) / 400 ? 1 : 0;
  }
  EXPECT_GE(distinctBands, 3) << "flat bands";
  const int torus = countPixels(img, [](uint32_t c) { return blue(c) > red(c) + 30; });
  EXPECT_GT(banded, torus * 8 / 10) << "the torus is its bands and little else";
  expectMoves(s, 100, "the torus turns");
}

// A green-lit ribbed tunnel: green walls all round the frame's edges.
void checkGlAlienCorridor(const SceneShots& s) {
  const Image& img = s.first;
  auto wall = [](uint32_t c) { return green(c) > red(c) + 15 && green(c) > blue(c) + 5; };
  EXPECT_GT(countPixels(img, wall), frameOf(img) * 8 / 10) << "green walls";
  for (const int* p : {(const int[]){50, 3}, (const int[]){50, 97}, (const int[]){3, 50}, (const int[]){97, 50}}) {
    const uint32_t c = img.at(img.width * p[0] / 100, img.height * p[1] / 100);
    EXPECT_TRUE(wall(c)) << "wall at " << p[0] << "%, " << p[1] << "%: " << std::hex << c;
  }
  expectMoves(s, 10, "flying down the tunnel");
}

// Trees in a misty valley: dark green silhouettes below a pale blue-grey
// sky, and rain streaks that fall.
void checkGlRainForest(const SceneShots& s) {
  const Image& img = s.first;
  const uint32_t top = img.at(img.width / 2, 4);
  EXPECT_GT(luminance(top), 75) << "a pale sky " << std::hex << top;
  EXPECT_GE(blue(top), red(top) + 20) << "a blue-grey sky " << std::hex << top;
  EXPECT_GT(countPixelsIn(img, 0, img.height * 3 / 4, img.width, img.height,
                          [](uint32_t c) { return green(c) > red(c) + 20 && green(c) > blue(c) + 10 && luminance(c) < 100; }),
            img.width * img.height / 8)
      << "dark green trees below";
  expectMoves(s, 200, "the rain falls");
}

// Glowing shapes blurred towards the centre: an orange ring, white-hot
// dots, and their glow in magenta and cyan.
void checkGlRadialBlur(const SceneShots& s) {
  const Image& img = s.first;
  EXPECT_GT(countPixels(img, [](uint32_t c) { return red(c) > 180 && green(c) > 90 && blue(c) < green(c) - 40; }),
            frameOf(img) / 200)
      << "the orange ring";
  EXPECT_GT(countPixelsOutsideInfo(img, [](uint32_t c) { return luminance(c) > 245; }), frameOf(img) / 100)
      << "white-hot dots";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return red(c) > 200 && blue(c) > 200 && green(c) < 150; }),
            frameOf(img) / 100)
      << "magenta glow";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return green(c) > 200 && blue(c) > 200 && red(c) < 150; }),
            frameOf(img) / 100)
      << "cyan glow";
  expectMoves(s, 50, "the shapes turn");
}

// Melting metal blobs: grey, no hue, with white highlights, over a dark
// gradient.
void checkGlRhodium(const SceneShots& s) {
  const Image& img = s.first;
  auto grey = [](uint32_t c) {
    const int hi = std::max(red(c), std::max(green(c), blue(c))), lo = std::min(red(c), std::min(green(c), blue(c)));
    return hi - lo < 24;
  };
  EXPECT_GT(countPixels(img, grey), frameOf(img) * 95 / 100) << "no colour but grey";
  EXPECT_GT(countPixelsOutsideInfo(img, [](uint32_t c) { return luminance(c) > 140; }), frameOf(img) / 20)
      << "bright metal";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return luminance(c) < 40; }), frameOf(img) / 20) << "dark ground";
  expectMoves(s, 50, "the blobs move");
}

// A six-pointed star in six hues round a pale centre, on a dark purple
// ground, turning.
void checkGlSpirvStar(const SceneShots& s) {
  const Image& img = s.first;
  EXPECT_TRUE(closeTo(img.at(2, 2), 31, 10, 41, 4)) << std::hex << img.at(2, 2);
  EXPECT_GT(luminance(img.at(img.width / 2, img.height / 2)), 200) << "a pale centre";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return red(c) > 150 && green(c) > 150 && blue(c) < 90; }), 100)
      << "a yellow point";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return green(c) > 150 && blue(c) > 150 && red(c) < 90; }), 100)
      << "a cyan point";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return red(c) > 150 && blue(c) > 150 && green(c) < 90; }), 100)
      << "a magenta point";
  expectMoves(s, 100, "the star turns");
}

void checkVkDrawsAndMoves(const SceneShots& s) {
  EXPECT_GE(s.first.distinctColours(), 3u) << "the frame is blank";
  expectMoves(s, 200, "the scene moves");
}

} // namespace vorl
