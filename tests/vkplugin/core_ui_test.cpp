// The core library's user-interface entry points, looked up by name as a
// host that loads the core library at run time does: frames of panels and
// controls reach the draw-data hook, a click made of two frames works a
// checkbox, and calls out of order or with bad values do nothing harmful.
// Built with CORE_UI_CHECKED, the program runs on the checked core library,
// whose ImGui assertions are live: a call that reaches one fails its test.

#include <gtest/gtest.h>

#include <windows.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "vorc/vorc.h"

namespace {

// What the draw-data hook received: one draw list per window shown, each
// with the box around its vertices.
int gRenders = 0;
ImVec2 gDisplaySize;
int gVertices = 0;
std::vector<ImRect> gListBoxes;

void __cdecl recordDrawData(ImDrawData* dd) {
  ++gRenders;
  gDisplaySize = dd ? dd->DisplaySize : ImVec2();
  gVertices = dd ? dd->TotalVtxCount : 0;
  gListBoxes.clear();
  for (int i = 0; dd && i < dd->CmdListsCount; ++i) {
    ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const ImDrawVert& v : dd->CmdLists[i]->VtxBuffer) box.Add(v.pos);
    gListBoxes.push_back(box);
  }
}

template <class Fn>
Fn entry(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("vorc_x32.dll"), name)));
}

class CoreUi : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(create && destroy && newFrame && beginPanel && endPanel && checkbox && slider && text && render &&
                wantsMouse)
        << "an entry point is missing";
#ifdef CORE_UI_CHECKED
    ASSERT_NE(imguiAsserts, nullptr) << "not the checked core library";
#endif
    destroy();  // no context of an earlier test
    assertsBefore = imguiAsserts ? imguiAsserts() : 0;
    gRenders = 0;
    gVertices = 0;
    gListBoxes.clear();
    vorc::imgui_set_render_draw_lists_fn(recordDrawData);
  }
  void TearDown() override {
    destroy();
    vorc::imgui_set_render_draw_lists_fn(nullptr);
    if (imguiAsserts) {
      EXPECT_EQ(imguiAsserts() - assertsBefore, 0) << "ImGui assertions failed (printed above)";
    }
  }

  bool (*create)() = entry<bool(__cdecl*)()>("vorc_ui_create");
  void (*destroy)() = entry<void(__cdecl*)()>("vorc_ui_destroy");
  void (*newFrame)(float, float, float, float, float, bool) =
      entry<void(__cdecl*)(float, float, float, float, float, bool)>("vorc_ui_new_frame");
  bool (*beginPanel)(const char*, float, float, float) =
      entry<bool(__cdecl*)(const char*, float, float, float)>("vorc_ui_begin_panel");
  void (*endPanel)() = entry<void(__cdecl*)()>("vorc_ui_end_panel");
  bool (*checkbox)(const char*, bool*) = entry<bool(__cdecl*)(const char*, bool*)>("vorc_ui_checkbox");
  bool (*slider)(const char*, float*, float, float) =
      entry<bool(__cdecl*)(const char*, float*, float, float)>("vorc_ui_slider_float");
  void (*text)(const char*) = entry<void(__cdecl*)(const char*)>("vorc_ui_text");
  void (*render)() = entry<void(__cdecl*)()>("vorc_ui_render");
  bool (*wantsMouse)() = entry<bool(__cdecl*)()>("vorc_ui_wants_mouse");
  // Failed ImGui assertions so far; only the checked core library counts them.
  int(__cdecl* imguiAsserts)() = entry<int(__cdecl*)()>("vorc_checked_imgui_asserts");
  int assertsBefore = 0;
};

} // namespace

TEST_F(CoreUi, WithoutAContextNothingHappens) {
  bool ticked = true;
  float value = 0.5f;
  newFrame(100, 100, 0.016f, 10, 10, true);
  EXPECT_FALSE(beginPanel("p", 100, 0, 80));
  EXPECT_FALSE(checkbox("c", &ticked));
  EXPECT_FALSE(slider("s", &value, 0, 1));
  text("t");
  endPanel();
  render();
  EXPECT_FALSE(wantsMouse());
  EXPECT_EQ(gRenders, 0);
  EXPECT_TRUE(ticked);
  EXPECT_EQ(value, 0.5f);
}

// A panel is measured in its first frame and shown from the second on, as
// ImGui does with every window that fits its contents.
TEST_F(CoreUi, APanelOfControlsReachesTheHookAtTheFramesSize) {
  ASSERT_TRUE(create());
  bool ticked = true;
  float value = 0.25f;
  for (int frame = 0; frame < 2; ++frame) {
    newFrame(320, 200, 0.016f, -1, -1, false);
    EXPECT_TRUE(beginPanel("Panel", 312, 8, 200));
    EXPECT_FALSE(checkbox("Tick", &ticked));
    EXPECT_FALSE(slider("Value", &value, 0, 1));
    text("100% plain, %s %d not a format");
    endPanel();
    render();
  }
  ASSERT_EQ(gRenders, 2);
  EXPECT_EQ(gDisplaySize.x, 320.0f);
  EXPECT_EQ(gDisplaySize.y, 200.0f);
  EXPECT_GT(gVertices, 100) << "the panel, its frame and its text";
  // The panel's top-right corner is where it was asked for.
  ImGuiWindow* window = ImGui::FindWindowByName("Panel");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Pos.x + window->Size.x, 312.0f);
  EXPECT_EQ(window->Pos.y, 8.0f);
  EXPECT_EQ(window->Size.x, 200.0f);
}

// Press in one frame, release in the next, both over the box.
TEST_F(CoreUi, AClickOverTwoFramesTogglesTheCheckbox) {
  ASSERT_TRUE(create());
  bool ticked = true;
  ImVec2 middle;
  for (int frame = 0; frame < 2; ++frame) {
    newFrame(320, 200, 0.016f, -1, -1, false);
    beginPanel("Panel", 312, 8, 200);
    checkbox("Tick", &ticked);
    // The box is the square at the item's left.
    middle = ImVec2(ImGui::GetItemRectMin().x + 9.0f, ImGui::GetItemRectMin().y + 9.0f);
    render();
  }

  int changes = 0;
  const bool down[] = {false, true, false};  // hover, press, release
  for (bool d : down) {
    newFrame(320, 200, 0.016f, middle.x, middle.y, d);
    beginPanel("Panel", 312, 8, 200);
    changes += checkbox("Tick", &ticked) ? 1 : 0;
    render();
    EXPECT_TRUE(wantsMouse()) << "the mouse is over the panel";
  }
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(ticked);
}

TEST_F(CoreUi, CallsOutOfOrderAndBadValuesAreHarmless) {
  ASSERT_TRUE(create());
  EXPECT_TRUE(create()) << "a second create keeps the context";
  bool ticked = false;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Controls before any frame.
  EXPECT_FALSE(beginPanel("early", 10, 10, 10));
  EXPECT_FALSE(checkbox("c", &ticked));
  render();
  EXPECT_EQ(gRenders, 0);

  // A frame never rendered, then one with bad sizes, a panel left open and
  // null arguments: it still renders, at the smallest size.
  newFrame(100, 100, 0.016f, 0, 0, false);
  beginPanel("forgotten", 100, 0, 50);
  newFrame(nan, -5, 0.0f, nan, std::numeric_limits<float>::infinity(), true);
  beginPanel(nullptr, nan, nan, nan);
  EXPECT_FALSE(checkbox(nullptr, &ticked));
  EXPECT_FALSE(checkbox("c", nullptr));
  text(nullptr);
  render();
  EXPECT_EQ(gRenders, 1);
  EXPECT_EQ(gDisplaySize.x, 1.0f);
  EXPECT_EQ(gDisplaySize.y, 1.0f);
  endPanel();  // after the frame: nothing

  // Panels without a title, in a frame where the controls are shown (the
  // second frame shows the panels at the size the first one measured).
  for (int frame = 0; frame < 2; ++frame) {
    newFrame(400, 800, 0.016f, 0, 0, false);
    for (const char* title : {static_cast<const char*>(nullptr), ""}) {
      EXPECT_TRUE(beginPanel(title, 400, 0, 150));
      EXPECT_FALSE(checkbox("c", &ticked));
      endPanel();
    }
    render();
  }
  EXPECT_EQ(gRenders, 3);

  // Destroyed in the middle of a frame, then made again: frames work.
  newFrame(64, 64, 0.016f, 0, 0, false);
  beginPanel("p", 64, 0, 40);
  destroy();
  render();
  EXPECT_EQ(gRenders, 3);
  ASSERT_TRUE(create());
  newFrame(64, 64, 0.016f, 0, 0, false);
  EXPECT_TRUE(beginPanel("p", 64, 0, 40));
  render();
  EXPECT_EQ(gRenders, 4);
}

// A slider over bounds ImGui cannot slide between (empty, not numbers,
// infinite or past half the float range) draws nothing and leaves the
// value alone: the frame has as many vertices as the panel without it.
// Bounds it can slide between (up to half the float range) draw a slider.
TEST_F(CoreUi, SlidersOverBoundsThatCannotSlideDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max();
  struct Bounds {
    float min, max;
    bool drawn;
  };
  const Bounds cases[] = {
      {0, 1, true},      {-big / 2, big / 2, true}, {1, 0, false},     {1, 1, false},
      {0, nan, false},   {nan, 1, false},           {-inf, 0, false},  {0, inf, false},
      {-big, 0, false},  {0, big * 0.75f, false},   {-big * 0.75f, big / 2, false},
  };
  // The vertices of the second frame of a new context (the first measures
  // the panel) with a text line and the slider, if any.
  const auto verticesWith = [&](const Bounds* b) {
    destroy();
    EXPECT_TRUE(create());
    float value = 2.0f;
    for (int frame = 0; frame < 2; ++frame) {
      newFrame(400, 300, 0.016f, -1, -1, false);
      EXPECT_TRUE(beginPanel("Panel", 400, 0, 150));
      text("above");
      if (b) {
        EXPECT_FALSE(slider("s", &value, b->min, b->max));
      }
      endPanel();
      render();
    }
    EXPECT_EQ(value, 2.0f);
    return gVertices;
  };
  const int bare = verticesWith(nullptr);
  ASSERT_GT(bare, 0);
  for (const Bounds& b : cases) {
    SCOPED_TRACE(testing::Message() << b.min << " ... " << b.max);
    const int vertices = verticesWith(&b);
    if (b.drawn) {
      EXPECT_GT(vertices, bare);
    } else {
      EXPECT_EQ(vertices, bare);
    }
  }
}

// Panels without a title are windows of their own, each where it was asked
// for, and the same windows frame after frame.
TEST_F(CoreUi, UntitledPanelsAreWindowsOfTheirOwn) {
  ASSERT_TRUE(create());
  struct Place {
    const char* title;
    float right, top;
  };
  const Place panels[] = {{nullptr, 100, 8}, {"", 300, 60}, {nullptr, 200, 120}};
  const float width = 80;
  int windows = 0;
  for (int frame = 0; frame < 4; ++frame) {
    newFrame(320, 200, 0.016f, -1, -1, false);
    for (const Place& p : panels) {
      beginPanel(p.title, p.right, p.top, width);
      text("x");
      endPanel();
    }
    render();
    if (frame == 1) windows = ImGui::GetCurrentContext()->Windows.Size;
  }
  EXPECT_EQ(ImGui::GetCurrentContext()->Windows.Size, windows) << "no new window per frame";
  ASSERT_EQ(gListBoxes.size(), 3u) << "one draw list per panel";
  // Each list spans its panel's edges, give or take the pixel and a bit of
  // ImGui's anti-aliased border.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ImRect& box = gListBoxes[i];
    EXPECT_NEAR(box.Min.x, panels[i].right - width, 1.5f);
    EXPECT_NEAR(box.Max.x, panels[i].right, 1.5f);
    EXPECT_NEAR(box.Min.y, panels[i].top, 1.5f);
  }
}
