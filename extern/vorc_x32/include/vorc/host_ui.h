#pragma once
// The core library's Dear ImGui context for hosts that load the core library
// at run time: ImGui's own functions are C++ exports such a host cannot look
// up by name, so these C entry points build a frame of simple controls in
// the core's context and render it through the draw-data hook, where the
// renderer that registered it records the draws. Included by vorc.h.

extern "C" {
// Makes the core library's ImGui context when there is none, with no
// settings file. True when a context exists afterwards.
VORC_API bool __cdecl vorc_ui_create();
// Destroys the core library's ImGui context (nothing when there is none),
// ending a frame in progress and its open panels first. The renderer's ImGui
// overlay must have been shut down first.
VORC_API void __cdecl vorc_ui_destroy();

// Starts a frame width x height pixels large, dt seconds after the last one,
// with the mouse at (mouseX, mouseY) in client pixels and its left button
// down or up. A size below 1 pixel or a dt that is not positive is taken as
// the smallest allowed. Nothing without a context.
VORC_API void __cdecl vorc_ui_new_frame(float width, float height, float dt, float mouseX, float mouseY,
                                        bool leftDown);
// A panel of the frame's controls, `width` pixels wide, its top-right
// corner at (right, top). Its contents follow until vorc_ui_end_panel, which
// must be called whatever this returns (false: the panel is collapsed). A
// null or empty title gives a panel without one; each such panel is a window
// of its own, known by its place among the frame's untitled panels, so a
// host begins them in the same order every frame.
VORC_API bool __cdecl vorc_ui_begin_panel(const char* title, float right, float top, float width);
VORC_API void __cdecl vorc_ui_end_panel();
// Controls inside a panel; true when the user changed the value this frame.
VORC_API bool __cdecl vorc_ui_checkbox(const char* label, bool* value);
// A slider needs min < max, both within half the float range (+-FLT_MAX/2);
// other bounds show nothing and leave the value alone.
VORC_API bool __cdecl vorc_ui_slider_float(const char* label, float* value, float min, float max);
// A line of text, shown as it stands (no format directives).
VORC_API void __cdecl vorc_ui_text(const char* text);
// Ends the frame and hands its draw data to the renderer's hook.
VORC_API void __cdecl vorc_ui_render();
// True while the mouse is over a panel or holds one of its controls: the
// scene should leave that input alone.
VORC_API bool __cdecl vorc_ui_wants_mouse();
}
