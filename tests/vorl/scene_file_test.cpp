// The scene file reader: what a scene names, and the reasons it refuses a
// file that is not a scene.

#include <gtest/gtest.h>

#include "SceneFile.h"

using vors::SceneDesc;

// The text mixes both kinds of quotes and has a comment with a tag inside, which must not be taken
// for an element.
TEST(SceneFile, ReadsRendererVersionEffectParametersAndRequirements) {
  const char* xml =
      "<?xml version=\"1.0\"?>\n<!-- a <comment> with tags -->\n"
      "<vorl_scene renderer='gl' gl_version=\"4.3\" profile=\"core\">\n"
      "  <effect name=\"compute_particles\">\n"
      "    <param name=\"count\" value=\"4096\"/>\n"
      "    <param name=\"label\" value=\"a b\"/>\n"
      "  </effect>\n"
      "  <require extension=\"GL_NV_shader_thread_group\"/>\n"
      "</vorl_scene>\n";
  SceneDesc s;
  std::string error;
  ASSERT_TRUE(vors::parseScene(xml, s, error)) << error;
  EXPECT_EQ(s.renderer, "gl");
  EXPECT_EQ(s.glMajor, 4);
  EXPECT_EQ(s.glMinor, 3);
  EXPECT_TRUE(s.coreProfile);
  EXPECT_TRUE(s.onScreenInfo) << "on-screen information is on unless switched off";
  EXPECT_EQ(s.effect, "compute_particles");
  EXPECT_FLOAT_EQ(s.number("count", 0.0f), 4096.0f);
  // A parameter that is absent and one that is not a number both give the caller's fallback,
  // without an error.
  EXPECT_FLOAT_EQ(s.number("missing", 7.0f), 7.0f);
  EXPECT_FLOAT_EQ(s.number("label", 3.0f), 3.0f) << "a text is not a number";
  EXPECT_EQ(s.text("label", ""), "a b");
  ASSERT_EQ(s.requiredExtensions.size(), 1u);
  EXPECT_EQ(s.requiredExtensions[0], "GL_NV_shader_thread_group");
}

// A Vulkan scene leaves the version at 0. The OpenGL scene is then read into the same SceneDesc
// and names no profile.
TEST(SceneFile, VulkanScenesNeedNoGlVersionAndProfileDefaultsToCompatibility) {
  SceneDesc s;
  std::string error;
  ASSERT_TRUE(vors::parseScene("<vorl_scene renderer=\"vk\"><effect name=\"rgb_triangle\"/></vorl_scene>", s, error))
      << error;
  EXPECT_EQ(s.renderer, "vk");
  EXPECT_EQ(s.glMajor, 0);
  ASSERT_TRUE(vors::parseScene("<vorl_scene renderer=\"gl\" gl_version=\"2.1\"><effect name=\"x\"/></vorl_scene>", s,
                               error));
  EXPECT_FALSE(s.coreProfile);
}

// Covers the absent attribute, which means on, both values, and single quotes.
TEST(SceneFile, OnScreenInformationSwitch) {
  const struct {
    const char* attribute;
    bool on;
  } cases[] = {{"", true}, {" osi=\"on\"", true}, {" osi=\"off\"", false}, {" osi='off'", false}};
  for (const auto& c : cases) {
    SceneDesc s;
    // Starts at the opposite of the expected value, so the case passes only if parseScene sets the
    // switch itself, even where the attribute is absent.
    s.onScreenInfo = !c.on;
    std::string error;
    const std::string xml = std::string("<vorl_scene renderer=\"vk\"") + c.attribute + "><effect name=\"x\"/></vorl_scene>";
    ASSERT_TRUE(vors::parseScene(xml, s, error)) << xml << " -> " << error;
    EXPECT_EQ(s.onScreenInfo, c.on) << xml;
  }
}

// Some texts have more than one fault, and the table fixes which is reported: a <param> straight
// under the scene is named before the missing <effect>, and a foreign root element before the
// missing <vorl_scene>.
TEST(SceneFile, RefusesWhatIsNotAScene) {
  const struct {
    const char* xml;
    const char* reason;
  } cases[] = {
      {"", "no <vorl_scene>"},
      {"<other/>", "outside <vorl_scene>"},
      {"<vorl_scene renderer=\"dx\"><effect name=\"x\"/></vorl_scene>", "neither gl nor vk"},
      {"<vorl_scene renderer=\"gl\"><effect name=\"x\"/></vorl_scene>", "needs gl_version"},
      {"<vorl_scene renderer=\"gl\" gl_version=\"four\"><effect name=\"x\"/></vorl_scene>", "is not a version"},
      {"<vorl_scene renderer=\"vk\"></vorl_scene>", "no <effect>"},
      {"<vorl_scene renderer=\"vk\" osi=\"yes\"><effect name=\"x\"/></vorl_scene>", "neither on nor off"},
      {"<vorl_scene renderer=\"vk\"><effect name=\"a\"/><effect name=\"b\"/></vorl_scene>", "one <effect>"},
      {"<vorl_scene renderer=\"vk\"><param name=\"a\" value=\"1\"/></vorl_scene>", "inside <effect>"},
      {"<vorl_scene renderer=\"vk\"><effect name=\"a\"><param name=\"a\"/></effect></vorl_scene>", "needs a name and a value"},
      {"<vorl_scene renderer=\"vk\"><effect name=\"a\"/><require/></vorl_scene>", "needs an extension"},
      {"<vorl_scene renderer=\"vk\"><effect name=\"a\"/><camera/></vorl_scene>", "unknown element"},
      {"<vorl_scene renderer=\"vk\"><effect name=\"a\"/></vorl_scene><vorl_scene/>", "more than one"},
      {"<vorl_scene renderer=\"vk", "not closed"},
      {"<!-- open", "comment is not closed"},
  };
  for (const auto& c : cases) {
    SceneDesc s;
    std::string error;
    EXPECT_FALSE(vors::parseScene(c.xml, s, error)) << c.xml;
    // Looks for the reason anywhere in the message, so the wording around it may change without
    // breaking the test.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.xml << " -> " << error;
  }
}

TEST(SceneFile, FilesAreReadWhole) {
  SceneDesc s;
  std::string error;
  // Under Wine drive Z: usually exists, as the root of the host's file system, so it is the
  // missing directories that make the open fail.
  EXPECT_FALSE(vors::loadSceneFile("Z:\\no\\such\\scene.xml", s, error));
  EXPECT_EQ(error, "cannot open the scene file");
}

// A version is one digit, a dot and one digit, with nothing before or after: "3.10" and "04.5" are
// refused rather than read as something near. Parameter values may be any text, but one that reads
// as a whole as infinity, as not-a-number or as a number too large is refused while the scene is
// parsed.
TEST(SceneFile, VersionsMustBeMajorDotMinorAndNumbersFinite) {
  const struct {
    const char* version;  // gl_version
    const char* value;    // the value of a parameter
    int major, minor;     // 0 when refused
    const char* reason;
  } cases[] = {
      {"4.5", "0.5", 4, 5, nullptr},
      {"3.2", "-1e3", 3, 2, nullptr},
      {"1.1", "nancy", 1, 1, nullptr},  // a text that begins like a number
      {"3.10", "1", 0, 0, "is not a version"},
      {"4.5x", "1", 0, 0, "is not a version"},
      {"4.5.1", "1", 0, 0, "is not a version"},
      {" 4.5", "1", 0, 0, "is not a version"},
      {"04.5", "1", 0, 0, "is not a version"},
      {"4.", "1", 0, 0, "is not a version"},
      {".5", "1", 0, 0, "is not a version"},
      {"4.5", "nan", 0, 0, "is not a finite number"},
      {"4.5", "inf", 0, 0, "is not a finite number"},
      {"4.5", "-Infinity", 0, 0, "is not a finite number"},
      {"4.5", "1e999", 0, 0, "is not a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " / " + c.value);
    const std::string xml = std::string("<vorl_scene renderer=\"gl\" gl_version=\"") + c.version +
                            "\"><effect name=\"x\"><param name=\"spin\" value=\"" + c.value +
                            "\"/></effect></vorl_scene>";
    SceneDesc s;
    std::string error;
    const bool ok = vors::parseScene(xml, s, error);
    // A null reason marks a text that must be accepted. For the refused ones major and minor are
    // not looked at.
    if (!c.reason) {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(s.glMajor, c.major);
      EXPECT_EQ(s.glMinor, c.minor);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
  // What reads only partly as a number never gives more than the fallback.
  SceneDesc s;
  // Set directly, without parseScene. The readable beginnings give infinity and not-a-number, and
  // the trailing x makes each a mere text, so number() must return the fallback instead of that
  // beginning.
  s.params = {{"big", "1e999x"}, {"nan", "nan(1)x"}};
  EXPECT_FLOAT_EQ(s.number("big", 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(s.number("nan", 3.0f), 3.0f);
}

// The effects' counts (grid, patches, particles) are clamped in floating
// point before they become ints: a value past an int has no conversion (on
// x86 it came out as INT_MIN, which the clamp then made the smallest count).
TEST(SceneFile, WholeNumbersAreClampedBeforeTheyAreConverted) {
  // Order matters in the fractional rows: 0.5 is first raised to the minimum 1, while 20.9 lies
  // within its range and then loses its fraction. The rows with the whole int range test the upper
  // bound itself: 2147483647 has no exact float, and the nearest one, 2147483648, is already past
  // an int, so a clamp to that rounded bound would not be enough. -2147483904 is the first float
  // below the smallest int.
  const struct {
    const char* value;  // null: no such parameter
    int fallback, min, max;
    int expected;
  } cases[] = {
      {"1e10", 16, 1, 128, 128},        // grid
      {"3e38", 4, 1, 32, 32},           // patches
      {"-3e38", 4, 1, 32, 1},
      {"2147483648", 16, 1, 128, 128},  // just past an int
      {"-2147483904", 16, 1, 128, 1},
      {"1e30", 65536, 256, 4194304, 4194304},  // particles
      {"20", 16, 1, 128, 20},
      {"20.9", 16, 1, 128, 20},         // the fraction is dropped
      {"0.5", 16, 1, 128, 1},
      {"-0.5", 4, 1, 32, 1},
      {"128", 16, 1, 128, 128},
      {"129", 16, 1, 128, 128},
      {"many", 16, 1, 128, 16},         // unreadable: the fallback
      {nullptr, 4, 1, 32, 4},
      {"3e9", 0, -2147483647 - 1, 2147483647, 2147483647},  // the whole int range
      {"-3e9", 0, -2147483647 - 1, 2147483647, -2147483647 - 1},
      {"2147483520", 0, -2147483647 - 1, 2147483647, 2147483520},  // the largest float below 2^31
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(absent)");
    SceneDesc s;
    // For a null value the list stays empty, so integer() finds no "n" and must return the
    // fallback, 4 in that row.
    if (c.value) s.params = {{"n", c.value}};
    EXPECT_EQ(s.integer("n", c.fallback, c.min, c.max), c.expected);
  }
}
