// The ImGui overlay on the machine's driver: ImGui frames of the core
// library's own context rendered through its draw-data hook into "rp1",
// captured and checked pixel by pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "LogCapture.h"
#include "RendererTest.h"
#include "VulkanOverlays.h"
#include "WindowHost.h"
#include "imgui.h"

namespace {

const int W = 64, H = 48;
const uint8_t kClear[4] = {51, 102, 153, 255};

struct Rgba {
  uint8_t r, g, b, a;
};

Rgba pixel(const std::vector<uint8_t>& px, int x, int y) {
  const uint8_t* p = &px[size_t((y * W + x) * 4)];
  return {p[0], p[1], p[2], p[3]};
}

// Colour only: the overlay's blend writes a·(1 − a) to the frame's alpha,
// which the opaque window does not show.
bool same(Rgba p, const uint8_t* c) { return p.r == c[0] && p.g == c[1] && p.b == c[2]; }

// Pixels that are not `inside` colour within the box [x0,x1)x[y0,y1) or not
// the clear colour outside it.
int wrong_pixels(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1,
                 const uint8_t* inside) {
  int wrong = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
      wrong += same(pixel(px, x, y), in ? inside : kClear) ? 0 : 1;
    }
  return wrong;
}

const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};

} // namespace

class ImGuiOverlay : public RendererTest {
protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(float(W), float(H));
    io.DeltaTime = 1.0f / 60.0f;
  }
  void TearDown() override {
    session.reset();
    window.reset();
    r.imgui_shutdown();
    RendererTest::TearDown();
    ImGui::DestroyContext();
  }

  // One frame: the list opened and "rp1" begun, an ImGui frame built by
  // `draw` on the background list and rendered through the core library's
  // hook, then submitted. With `openList` false ImGui renders while no list
  // is current. The image stays acquired for a capture.
  bool frame(Session& s, const std::function<void(ImDrawList*)>& draw, bool openList = true) {
    if (!s.r->swapchain_acquire_image(s.gpu, s.window)) return false;
    const int image = s.r->swapchain_get_image_index(s.gpu);
    vorc::GpuCommandList* list = s.list_for(image);
    if (!openList) {
      ImGui::NewFrame();
      draw(ImGui::GetBackgroundDrawList());
      vorc::imgui_render();
    }
    if (!s.r->command_list_open(list)) return false;
    s.r->command_list_set_frame_index(list, image);
    if (!s.r->command_list_render_pass_begin(list, 0)) return false;
    if (openList) {
      ImGui::NewFrame();
      draw(ImGui::GetBackgroundDrawList());
      vorc::imgui_render();
    }
    return s.r->command_list_render_pass_end(list) && s.r->command_list_close(list) &&
           s.r->command_list_submit(list);
  }

  // A W x H window on a GPU, cleared to kClear, with the overlay made for its
  // "rp1".
  void open() {
    window.reset(new TestWindow(W, H));
    session.reset(new Session(&r, window->hwnd));
    ASSERT_TRUE(session->open());
    r.set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
    ASSERT_TRUE(r.imgui_init(nullptr));
  }
  std::unique_ptr<TestWindow> window;
  std::unique_ptr<Session> session;
};

TEST_F(ImGuiOverlay, FilledRectangleAppearsAtItsPixels) {
  ASSERT_NO_FATAL_FAILURE(open());
  Session& s = *session;
  EXPECT_TRUE(r.imgui_init(nullptr)) << "a second initialisation answers true";
  EXPECT_EQ(vorc::imgui_get_render_draw_lists_fn(), &vk_imgui_render_draw_data);
  const VulkanImGuiOverlay& o = vk_imgui_overlay();
  EXPECT_EQ(o.render_pass, context()->rp1->render_pass);
  EXPECT_NE(ImGui::GetIO().Fonts->TexID, nullptr) << "the atlas names the font image";

  ASSERT_TRUE(frame(s, [](ImDrawList* dl) { dl->AddRectFilled(ImVec2(10, 8), ImVec2(30, 20), IM_COL32(255, 0, 0, 255)); }));
  std::vector<uint8_t> px = s.capture();
  ASSERT_EQ(px.size(), size_t(W * H * 4));
  EXPECT_EQ(wrong_pixels(px, 10, 8, 30, 20, kRed), 0);
  ASSERT_TRUE(s.present());
  ASSERT_EQ(o.slots.size(), 1u);
  EXPECT_EQ(o.slots[0].vertex_size, 256u) << "4 vertices of 20 bytes, rounded to the alignment";
  ASSERT_TRUE(r.wait_for_gpu(s.gpu));
}

TEST_F(ImGuiOverlay, DrawDataThatRecordsNothing) {
  ASSERT_NO_FATAL_FAILURE(open());
  Session& s = *session;
  auto rect = [](ImDrawList* dl) { dl->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(255, 0, 0, 255)); };
  struct Case {
    const char* what;
    ImVec2 display;
    bool draw;
    bool openList;
  };
  const Case cases[] = {
      {"no vertices", ImVec2(W, H), false, true},
      {"a display of zero size", ImVec2(0, 0), true, true},
      {"no current command list", ImVec2(W, H), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImGui::GetIO().DisplaySize = c.display;
    ASSERT_TRUE(frame(s, c.draw ? std::function<void(ImDrawList*)>(rect) : [](ImDrawList*) {},
                      c.openList));
    EXPECT_EQ(pixels_not(s.capture(), kClear[0], kClear[1], kClear[2], kClear[3]), 0);
    ASSERT_TRUE(s.present());
    EXPECT_TRUE(vk_imgui_overlay().slots.empty()) << "no buffers were made";
  }
  ASSERT_TRUE(r.wait_for_gpu(s.gpu));
}

TEST_F(ImGuiOverlay, ClipRectangleOffTheScreenSkipsItsDrawButAdvancesTheIndexOffset) {
  ASSERT_NO_FATAL_FAILURE(open());
  Session& s = *session;
  // The red rectangle (left half) is clipped away; the green one (right
  // half) follows it in the same list. Were its indices not skipped, the
  // green draw would read the red rectangle's.
  struct Case {
    const char* what;
    ImVec2 min, max;
  };
  const Case cases[] = {
      {"left of the screen", ImVec2(-40, 0), ImVec2(-1, H)},
      {"right of the screen", ImVec2(W, 0), ImVec2(W + 40, H)},
      {"above the screen", ImVec2(0, -30), ImVec2(W, -1)},
      {"below the screen", ImVec2(0, H), ImVec2(W, H + 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(frame(s, [&](ImDrawList* dl) {
      dl->PushClipRect(c.min, c.max, false);
      dl->AddRectFilled(ImVec2(0, 0), ImVec2(W / 2, H), IM_COL32(255, 0, 0, 255));
      dl->PopClipRect();
      dl->AddRectFilled(ImVec2(W / 2, 0), ImVec2(W, H), IM_COL32(0, 255, 0, 255));
    }));
    EXPECT_EQ(wrong_pixels(s.capture(), W / 2, 0, W, H, kGreen), 0);
    ASSERT_TRUE(s.present());
  }
  ASSERT_TRUE(r.wait_for_gpu(s.gpu));
}

TEST_F(ImGuiOverlay, DisplayPositionAndFramebufferScaleMapToPixels) {
  ASSERT_NO_FATAL_FAILURE(open());
  Session& s = *session;
  // Draw data made by hand, as a host with a moved display or a scaled
  // framebuffer gives it; each case lands on pixels (10, 8) to (30, 20).
  struct Case {
    const char* what;
    ImVec2 pos, size, scale, min, max;
  };
  const Case cases[] = {
      {"display at (100, 50)", ImVec2(100, 50), ImVec2(W, H), ImVec2(1, 1), ImVec2(110, 58),
       ImVec2(130, 70)},
      {"framebuffer scale 2", ImVec2(0, 0), ImVec2(W / 2, H / 2), ImVec2(2, 2), ImVec2(5, 4),
       ImVec2(15, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(frame(s, [&](ImDrawList*) {
      ImDrawList dl(ImGui::GetDrawListSharedData());
      dl._ResetForNewFrame();
      dl.PushClipRect(c.pos, ImVec2(c.pos.x + c.size.x, c.pos.y + c.size.y));
      dl.AddRectFilled(c.min, c.max, IM_COL32(255, 0, 0, 255));
      ImDrawList* lists[] = {&dl};
      ImDrawData dd;
      dd.Valid = true;
      dd.CmdLists = lists;
      dd.CmdListsCount = 1;
      dd.TotalVtxCount = dl.VtxBuffer.Size;
      dd.TotalIdxCount = dl.IdxBuffer.Size;
      dd.DisplayPos = c.pos;
      dd.DisplaySize = c.size;
      dd.FramebufferScale = c.scale;
      vk_imgui_render_draw_data(&dd);
    }));
    EXPECT_EQ(wrong_pixels(s.capture(), 10, 8, 30, 20, kRed), 0);
    ASSERT_TRUE(s.present());
  }
  ASSERT_TRUE(r.wait_for_gpu(s.gpu));
}

namespace {
struct CallbackLog {
  int calls = 0;
  const ImDrawList* list = nullptr;
};
void __cdecl count_callback(const ImDrawList* list, const ImDrawCmd* cmd) {
  CallbackLog* log = static_cast<CallbackLog*>(cmd->UserCallbackData);
  ++log->calls;
  log->list = list;
}
} // namespace

TEST_F(ImGuiOverlay, UserCallbacksRunAndTheResetMarkerRestoresTheState) {
  ASSERT_NO_FATAL_FAILURE(open());
  Session& s = *session;
  CallbackLog log;
  const ImDrawList* background = nullptr;
  // A callback that records state of its own: the overlay must set its
  // pipeline, viewport and buffers again at the reset marker.
  ASSERT_TRUE(frame(s, [&](ImDrawList* dl) {
    background = dl;
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(W / 2, H), IM_COL32(255, 0, 0, 255));
    dl->AddCallback(&count_callback, &log);
    dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    dl->AddRectFilled(ImVec2(W / 2, 0), ImVec2(W, H), IM_COL32(0, 255, 0, 255));
  }));
  std::vector<uint8_t> px = s.capture();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.list, background);
  int wrong = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) wrong += same(pixel(px, x, y), x < W / 2 ? kRed : kGreen) ? 0 : 1;
  EXPECT_EQ(wrong, 0);
  ASSERT_TRUE(s.present());
  ASSERT_TRUE(r.wait_for_gpu(s.gpu));
}

TEST_F(ImGuiOverlay, FontReuploadWaitsForFramesInFlightAndShutdownReleasesAll) {
  ASSERT_NO_FATAL_FAILURE(open());
  Session& s = *session;
  auto rect = [](ImDrawList* dl) { dl->AddRectFilled(ImVec2(10, 8), ImVec2(30, 20), IM_COL32(0, 255, 0, 255)); };
  // The frame still runs on the GPU while the font is replaced: its image
  // and descriptor must not change under it (the validation layer reports
  // an image destroyed while in use).
  ASSERT_TRUE(frame(s, rect));
  r.imgui_fonts_upload();
  EXPECT_NE(vk_imgui_overlay().font_image, VK_NULL_HANDLE);
  EXPECT_EQ(wrong_pixels(s.capture(), 10, 8, 30, 20, kGreen), 0);
  ASSERT_TRUE(s.present());
  ASSERT_TRUE(frame(s, rect));
  EXPECT_EQ(wrong_pixels(s.capture(), 10, 8, 30, 20, kGreen), 0) << "drawn with the new font image";
  ASSERT_TRUE(s.present());

  // Shutdown while the last frame may still run; then once more (nothing),
  // and the hook is gone: a render records nothing.
  r.imgui_shutdown();
  EXPECT_FALSE(vk_imgui_overlay().initialized);
  EXPECT_EQ(vk_imgui_overlay().pipeline, VK_NULL_HANDLE);
  EXPECT_EQ(vorc::imgui_get_render_draw_lists_fn(), nullptr);
  r.imgui_shutdown();
  ASSERT_TRUE(frame(s, rect));
  EXPECT_EQ(pixels_not(s.capture(), kClear[0], kClear[1], kClear[2], kClear[3]), 0);
  ASSERT_TRUE(s.present());

  // Made again, then left for gpu_terminate to take down with the device.
  ASSERT_TRUE(r.imgui_init(nullptr));
  ASSERT_TRUE(frame(s, rect));
  ASSERT_TRUE(s.present());
  ASSERT_TRUE(r.gpu_terminate(s.gpu, s.window));
  EXPECT_FALSE(vk_imgui_overlay().initialized);
  s.gpu = nullptr;
}

TEST_F(ImGuiOverlay, InitialisationNeedsADeviceWithItsPass) {
  LogCapture log;
  EXPECT_FALSE(r.imgui_init(nullptr)) << "no GPU";
  ASSERT_TRUE(r.initialize());
  EXPECT_FALSE(r.imgui_init(nullptr)) << "no device";
  ASSERT_TRUE(r.gpu_init(r.gpu_get_current(), nullptr));
  EXPECT_FALSE(r.imgui_init(nullptr)) << "a device without a window has no \"rp1\"";
  EXPECT_FALSE(vk_imgui_overlay().initialized);
  r.imgui_fonts_upload(); // nothing to upload to
  EXPECT_EQ(vorc::imgui_get_render_draw_lists_fn(), nullptr);
}
