// Both overlays through the plug-in DLL, driven by a host on the core
// library's headers alone: the ImGui frame of the core library's context and
// a text of the core library's font in one window frame, found at their
// slots of the renderer table and captured.

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "WindowHost.h"
#include "imgui.h"

namespace {

const char* const kFontFile = "Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";
const int W = 96, H = 64;

bool is_clear(const uint8_t* p) { return p[0] == 51 && p[1] == 102 && p[2] == 153; }

} // namespace

TEST(OverlayHost, ImGuiAndTextInOneFrame) {
  LogCapture log;
  PluginLib plugin;
  ASSERT_TRUE(plugin.ok()) << "plug-in DLL not loaded";
  vorc::Renderer* r = plugin.r;
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().DisplaySize = ImVec2(float(W), float(H));
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  {
    TestWindow win(W, H);
    Session s(r, win.hwnd);
    ASSERT_TRUE(s.open());
    r->set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
    ASSERT_TRUE(r->imgui_init(nullptr));
    ASSERT_TRUE(r->text_overlay_init(s.list_for(0), kFontFile, 40.0f));
    // A "T" at the top left: its bar makes the upper half of its box
    // fuller than the lower half (an upside-down text would not).
    r->text_overlay_draw_text_2d(4, 4, 1.0f, 1.0f, 0.0f, 1.0f, "T");

    ASSERT_TRUE(r->swapchain_acquire_image(s.gpu, s.window));
    const int image = r->swapchain_get_image_index(s.gpu);
    vorc::GpuCommandList* list = s.list_for(image);
    ASSERT_TRUE(r->command_list_open(list));
    r->command_list_set_frame_index(list, image);
    ASSERT_TRUE(r->command_list_render_pass_begin(list, 0));
    ImGui::NewFrame();
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(60, 40), ImVec2(90, 60),
                                                  IM_COL32(255, 0, 0, 255));
    vorc::imgui_render();
    EXPECT_TRUE(r->text_overlay_render(list, W, H));
    ASSERT_TRUE(r->command_list_render_pass_end(list));
    ASSERT_TRUE(r->command_list_close(list));
    ASSERT_TRUE(r->command_list_submit(list));
    std::vector<uint8_t> px = s.capture();
    ASSERT_EQ(px.size(), size_t(W * H * 4));
    ASSERT_TRUE(s.present());

    auto at = [&](int x, int y) { return &px[size_t((y * W + x) * 4)]; };
    int red = 0, upper = 0, lower = 0, elsewhere = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint8_t* p = at(x, y);
        const bool inRect = x >= 60 && x < 90 && y >= 40 && y < 60;
        const bool inText = x < 48 && y >= 4 && y < 4 + 40;
        if (inRect) {
          red += (p[0] == 255 && p[1] == 0 && p[2] == 0) ? 1 : 0;
        } else if (inText) {
          if (!is_clear(p)) (y < 4 + 20 ? upper : lower) += 1;
        } else {
          elsewhere += is_clear(p) ? 0 : 1;
        }
      }
    EXPECT_EQ(red, 30 * 20) << "the ImGui rectangle";
    EXPECT_GT(lower, 20) << "the stem of the T";
    EXPECT_GT(upper, lower) << "the bar of the T is at the top";
    EXPECT_EQ(elsewhere, 0);

    EXPECT_TRUE(r->text_overlay_cleanup());
    r->imgui_shutdown();
    ASSERT_TRUE(r->wait_for_gpu(s.gpu));
  }
  ImGui::DestroyContext();
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}
