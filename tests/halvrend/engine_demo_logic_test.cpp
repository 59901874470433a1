// The asteroid belt and its batches, and the point-sprite pool's emission.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "GLCaps.h"
#include "demos/engine/EngineDemoChecks.h"
#include "demos/engine/EngineDemoScenes.h"
#include "demos/engine/GeometryInstancingScene.h"
#include "demos/engine/HdrDofScene.h"
#include "demos/engine/InstancingBatches.h"
#include "demos/engine/PointSpriteScene.h"
#include "demos/engine/SoftShadowScene.h"
#include "demos/engine/PointSpriteParticles.h"
#include "halvrend/hvQuaternion.h"

namespace {

TEST(InstancingBatches, PerBatchAndBatchCountFollowUniformStorage) {
  struct Case {
    int vendor, uniformComponents, perBatch, batches, lastBatch;
  } cases[] = {
      {0, 4096, 400, 25, 400}, // plenty of storage: 400 per draw
      {1, 4096, 400, 25, 400},
      {2, 4096, 64, 157, 16},  // vendor 2: 64 per draw, the last holds 16
      {0, 1024, 128, 79, 16},  // 1,024 components: 128 per draw
      {2, 256, 32, 313, 16},   // storage below even vendor 2's 64
      {0, 7, 0, 0, 0},         // not one instance fits: nothing drawn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vendor " << c.vendor << ", " << c.uniformComponents << " components");
    int perBatch = instancesPerBatch(c.vendor, c.uniformComponents);
    EXPECT_EQ(perBatch, c.perBatch);
    int batches = instancingBatchCount(kAsteroidCount, perBatch);
    EXPECT_EQ(batches, c.batches);
    if (batches > 0) {
      EXPECT_EQ(kAsteroidCount - (batches - 1) * perBatch, c.lastBatch);
    }
  }
}

int fixedRandom() { return rand(); }

AsteroidArrays gBelt;

// The ring's spread, angles and spins stay in their ranges; a batch's step
// touches only its own asteroids, keeps their positions and turns them.
TEST(AsteroidBelt, RingRangesAndOneBatchStep) {
  srand(5);
  initAsteroidBelt(gBelt, fixedRandom);
  for (int i = 0; i < kAsteroidCount; ++i) {
    const auto& b = gBelt[ASTEROID_BASE_POSITIONS][i];
    const auto& e = gBelt[ASTEROID_EULER_ANGLES][i];
    const auto& s = gBelt[ASTEROID_ANGULAR_SPEEDS][i];
    ASSERT_LE(std::fabs(std::hypot(b.x, b.z) - 100.0f), 20.0f * std::sqrt(2.0f) + 1e-3f) << i;
    ASSERT_LE(std::fabs(b.y), 5.0f) << i;
    ASSERT_EQ(b.w, 1.0f);
    for (float a : {e.x, e.y, e.z}) ASSERT_LE(std::fabs(a), 30.0f) << i;
    for (float v : {s.x, s.y, s.z}) ASSERT_LE(std::fabs(v), 10.0f) << i;
  }
  // The first asteroid sits at angle 0 (+z), the 2,500th a quarter round on (+x).
  EXPECT_NEAR(gBelt[ASTEROID_BASE_POSITIONS][0].z, 100.0f, 20.0f);
  EXPECT_NEAR(gBelt[ASTEROID_BASE_POSITIONS][2500].x, 100.0f, 20.0f);

  const Halvio_nsp::hvVector4 before = gBelt[ASTEROID_EULER_ANGLES][400];
  const Halvio_nsp::hvVector4 outside = gBelt[ASTEROID_EULER_ANGLES][800];
  advanceAsteroids(gBelt, 400, 400, 0.5f);
  const Halvio_nsp::hvVector4& q = gBelt[ASTEROID_ROTATIONS][400];
  const Halvio_nsp::hvVector4 want = Halvio_nsp::hvQuaternionFromEuler(before.x, before.y, before.z);
  EXPECT_FLOAT_EQ(q.x, want.x);
  EXPECT_FLOAT_EQ(q.w, want.w);
  EXPECT_FLOAT_EQ(gBelt[ASTEROID_EULER_ANGLES][400].y, before.y + gBelt[ASTEROID_ANGULAR_SPEEDS][400].y * 0.5f);
  EXPECT_EQ(gBelt[ASTEROID_POSITIONS][799].x, gBelt[ASTEROID_BASE_POSITIONS][799].x);
  EXPECT_EQ(gBelt[ASTEROID_EULER_ANGLES][800].x, outside.x) << "the next batch is untouched";
  EXPECT_EQ(gBelt[ASTEROID_ROTATIONS][800].w, 1.0f);
  advanceAsteroids(gBelt, 9984, 400, 0.5f); // a last batch of 16 stops at the end
}

TEST(PointSpritePool, EmissionKeepsItsAverageRateAtTinyTimeSteps) {
  for (float dt : {0.00005f, 0.00001f, 0.0001f, 0.0167f}) {
    SCOPED_TRACE(testing::Message() << "dt " << dt);
    float remainder = 0.0f;
    long total = 0;
    int frames = static_cast<int>(1.0f / dt + 0.5f);
    for (int i = 0; i < frames; ++i) {
      int n = pointSpriteEmissionBudget(10000, dt, remainder);
      ASSERT_GE(n, 0);
      total += n;
      ASSERT_LT(remainder, 1.0f);
    }
    // About one second of frames: 10,000 per second, up to float rounding.
    EXPECT_NEAR(static_cast<double>(total), 10000.0 * frames * static_cast<double>(dt), 10.0);
  }
}

TEST(PointSpritePool, PoolLimitDropsTheExcessAndReusesFreedSlots) {
  srand(1);
  PointSpritePool pool;
  initPointSpritePool(pool, 100, 10000, 0.25f);
  // 1,000 wanted in the first frame, 100 slots: 100 drawn at age 0, and the
  // 900 that found no slot are not carried to the next frame.
  EXPECT_EQ(updatePointSpritePool(pool, 0.1f, fixedRandom), 100);
  EXPECT_LT(pool.emissionRemainder, 1.0f);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(pool.texCoords[static_cast<size_t>(i)].w, 0.0f);
  EXPECT_EQ(updatePointSpritePool(pool, 0.1f, fixedRandom), 100);
  // Ages 0.2 → 0.3: still drawn this frame (age < 0.25 before the step), then
  // freed at the next frame and emitted again there, drawn with age 0.
  EXPECT_EQ(updatePointSpritePool(pool, 0.1f, fixedRandom), 100);
  EXPECT_EQ(updatePointSpritePool(pool, 0.1f, fixedRandom), 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(pool.texCoords[static_cast<size_t>(i)].w, 0.0f) << i;

  // Emitted particles start at the origin, rise, and spread 0.1 .. 0.2 of
  // their speed sideways.
  for (const PointSpriteParticle& p : pool.particles) {
    EXPECT_EQ(p.position.y, 0.0f);
    float speed = p.velocity.y;
    EXPECT_GT(speed, 0.6f * 300.0f - 1e-3f);
    float side = std::sqrt(p.velocity.x * p.velocity.x + p.velocity.z * p.velocity.z);
    EXPECT_GT(side, 0.1f * 300.0f - 1e-3f);
    EXPECT_LT(side, 0.2f * 330.0f + 1e-3f);
  }
}

TEST(PointSpritePool, SteadyStateStaysJustUnderTheDemoPool) {
  srand(2);
  PointSpritePool pool;
  initPointSpritePool(pool, 40100, 10000, 4.0f);
  int drawn = 0;
  for (int frame = 0; frame < 600; ++frame) drawn = updatePointSpritePool(pool, 1.0f / 60.0f, fixedRandom);
  // Ten seconds in: about 10,000 × 4 alive, never above the pool.
  EXPECT_GT(drawn, 39500);
  EXPECT_LE(drawn, 40100);
}

// ---- what each demo checks before any engine call ------------------------------

// A driver as the monitoring library describes it.
struct Driver {
  const char* name;
  std::set<int> flags;
  std::set<std::string> extensions;
  int drawBuffers, vertexTextureUnits, major, minor;
};
const Driver* gDriver = nullptr;

const EngineDemoFeatures kFakeFeatures = {
    [](int flag) { return gDriver->flags.count(flag) != 0; },
    [](const char* name) { return gDriver->extensions.count(name) != 0; },
    [] { return gDriver->drawBuffers; },
    [] { return gDriver->vertexTextureUnits; },
    [] { return gDriver->major; },
    [] { return gDriver->minor; },
};

TEST(EngineDemoChecks, EachDemoNamesTheFirstThingTheDriverLacks) {
  const Driver full = {"4.5 with everything",
                       {GLFeatureMultitexture, GLFeatureVertexBufferObject, GLFeatureFramebufferObject,
                        GLFeaturePointSprite, GLFeatureVersion20, GLFeatureDrawInstanced},
                       {"GL_EXT_gpu_shader4"},
                       8, 16, 4, 5};
  // What Mesa offers when told to be 1.3: the extensions stay, 2.0 goes.
  const Driver gl13 = {"1.3 with extensions",
                       {GLFeatureMultitexture, GLFeatureVertexBufferObject, GLFeatureFramebufferObject,
                        GLFeaturePointSprite, GLFeatureDrawInstanced},
                       {"GL_EXT_gpu_shader4"},
                       1, 0, 1, 3};
  const Driver gl21 = {"2.1 lacking the second checks", {GLFeatureVersion20, GLFeatureDrawInstanced}, {}, 1, 0, 2, 1};
  const Driver gl11 = {"1.1", {}, {}, 0, 0, 1, 1};
  const Driver gl12 = {"1.2", {}, {}, 0, 0, 1, 2};
  const Driver none = {"no library reading", {}, {}, 0, 0, 0, 0};
  const char kFurGL2[] = "Fur demo requires the support of OpenGL 2.0.";
  const char kInstancing[] =
      "This demo requires the support of hardware geometry instancing.\n\rOpenGL HW Geometry Instancing requires a "
      "GeForce 8 (and higher), a Radeon HD 2000 (or higher) or a S3 Graphics Chrome 400 Series.";
  const char kGpuShader4[] =
      "This demo requires the support of GL_EXT_gpu_shader4.\n\rOpenGL HW Geometry Instancing requires a GeForce 8 "
      "(and higher), a Radeon HD 2000 (or higher) or a S3 Graphics Chrome 400 Series.";
  const char kVertexUnits[] =
      "This demo requires at least one vertex texture unit.\n\rOpenGL Texture Fetch requires a GeForce 6 (and "
      "higher) or a S3 Graphics Chrome 400 Series.";
  const char kGL12[] = "This demo requires the support OpenGL 1.2.";
  const struct {
    const Driver* driver;
    int row;
    const char* message; // null: the demo runs
  } cases[] = {
      {&full, kRowFurryCube, nullptr},
      {&full, kRowHdrDof, nullptr},
      {&full, kRowGeometryInstancing, nullptr},
      {&full, kRowSoftShadows, nullptr},
      {&full, kRowPointSprite, nullptr},
      {&full, kRowVertexTextureFetch, nullptr},
      {&full, kRowToonShading, nullptr},
      {&full, kRowSimpleTorus, nullptr},
      {&gl13, kRowFurryCube, kFurGL2},
      {&gl13, kRowHdrDof, "HDR DoF demo requires the support of OpenGL 2.0."},
      {&gl13, kRowGeometryInstancing, nullptr},
      {&gl13, kRowSoftShadows, "Soft Shadows demo requires the support of OpenGL 2.0."},
      {&gl13, kRowPointSprite, "ParticleSystem demo requires the support of OpenGL 2.0."},
      {&gl13, kRowVertexTextureFetch, "VTF demo requires the support of OpenGL 2.0."},
      {&gl13, kRowToonShading, nullptr},
      {&gl13, kRowSimpleTorus, nullptr},
      {&gl21, kRowFurryCube, nullptr},
      {&gl21, kRowHdrDof, "HDR DoF demo requires at least 2 render targets."},
      {&gl21, kRowGeometryInstancing, kGpuShader4},
      {&gl21, kRowSoftShadows, "Soft Shadows demo requires FBO support."},
      {&gl21, kRowPointSprite, "ParticleSystem demo requires the support of point sprite."},
      {&gl21, kRowVertexTextureFetch, kVertexUnits},
      {&gl11, kRowGeometryInstancing, kInstancing},
      {&gl11, kRowToonShading, nullptr},
      {&gl11, kRowSimpleTorus, kGL12},
      {&gl12, kRowSimpleTorus, nullptr},
      {&none, kRowSimpleTorus, nullptr},
      {&full, 0, nullptr}, // not an engine row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver->name << ", row " << c.row);
    gDriver = c.driver;
    const char* got = engineDemoFailedCheck(c.row, kFakeFeatures);
    if (!c.message) EXPECT_EQ(got, nullptr) << got;
    else EXPECT_STREQ(got ? got : "(runs)", c.message);
  }
}

}  // namespace
