#pragma once
// halvrend: the 3D engine used by spectrine's engine demos and, through its
// trace log, by spectrine's message boxes.
//
// This header is the engine and its render windows. Every engine object
// (mesh, texture, shader, material, scene, camera, light, font) belongs to the
// render window that was current on the calling thread when it was created,
// and is freed with that window at the latest. The engine runs no thread of
// its own; a render window is used by one thread at a time (the caller's
// lock, demoLock in spectrine, serialises users).

#include <windows.h>

#include "halvrend/hvApi.h"
#include "halvrend/hvUtils.h"

namespace Halvio_nsp {

class hvRenderWindow;

// What an engine object is; also the index of the live counts.
enum hvResourceKind {
  HV_RES_MESH,
  HV_RES_HUD, // HUDs and background images
  HV_RES_TEXTURE,
  HV_RES_SHADER,
  HV_RES_MATERIAL,
  HV_RES_SCENE,
  HV_RES_CAMERA,
  HV_RES_LIGHT,
  HV_RES_FONT,
  HV_RES_RENDER_TARGET, // room for render and depth targets
  HV_RES_CUBE_MAP,
  HV_RES_SKYBOX,
  HV_RES_MODEL,
  HV_RES_KIND_COUNT
};

// Base of every engine object: a name, an id and the owning render window.
// Objects are created and destroyed through their managers, never with
// new/delete by their users.
class HALVREND_API hvResource {
public:
  hvResource(hvResourceKind kind, const char* name);
  virtual ~hvResource();
  hvResource(const hvResource&) = delete;
  hvResource& operator=(const hvResource&) = delete;

  hvResourceKind getKind() const { return m_kind; }
  const char* getName() const { return m_name; }
  void setName(const char* name);
  int getId() const { return m_id; }
  hvRenderWindow* getOwner() const { return m_owner; }
  // True when the owner's context is current on the calling thread, so the
  // object's GPU names may be freed (they go with the context otherwise).
  bool ownerContextCurrent() const;

  // True while res is an engine object that has not been freed. Safe for any
  // pointer value, also one whose object is gone: it is never dereferenced.
  static bool isLive(const void* res);
  // Engine objects of a kind alive in the whole process.
  static int getLiveCount(hvResourceKind kind);

private:
  friend class hvRenderWindow;
  hvResourceKind m_kind;
  int m_id;
  char m_name[128];
  hvRenderWindow* m_owner = nullptr;
};

// An OpenGL compatibility-profile context on a window, with the engine
// objects made while it was current.
class HALVREND_API hvRenderWindow {
public:
  void setName(const char* name);
  const char* getName() const;
  HWND getHwnd() const;
  int getWidth() const;
  int getHeight() const;
  // Samples per pixel of the context's default framebuffer (0: no MSAA).
  int getSamples() const;
  // Objects of a kind this window still owns.
  int getResourceCount(hvResourceKind kind) const;
  // The object of a kind and name this window owns, or null.
  hvResource* findResource(hvResourceKind kind, const char* name) const;

  // Takes res into this window (managers call it right after creating one).
  void adopt(hvResource* res);
  // Frees an object this window owns; false (nothing done) for any other
  // pointer, also a stale one.
  bool release(hvResource* res);

  struct Impl;
  Impl* impl() const { return m_impl; }

private:
  friend class Halvio;
  hvRenderWindow();
  ~hvRenderWindow();
  Impl* m_impl;
};

// The engine singleton. Started once per process by the first engine demo and
// shut down by the program at exit.
class HALVREND_API Halvio {
public:
  static Halvio* getInstance();

  // Starts the engine for the given OpenGL version (the version its render
  // windows ask for). The third argument is reserved and must be null. True
  // on success, also when already started.
  bool startup(int glMajor = 4, int glMinor = 5, void* reserved = nullptr);
  // Releases the engine. renderWindow is reserved (null: every window). Render
  // windows still open are destroyed, with their objects.
  void shutdown(void* renderWindow = nullptr);
  bool isStarted() const;
  int getGLMajor() const;
  int getGLMinor() const;

  // A render window drawing into hwnd's client area, its context current on
  // the calling thread. colorBits, depthBits, stencilBits: pixel format;
  // samples: MSAA samples (0 or 1: none; fewer are taken when the driver has
  // not as many); reserved: ignored (callers pass 2); fullscreen must be 0;
  // doubleBuffered: 1 for a back buffer. The context is whatever version the
  // driver gives, 1.1 and later: the renderer's caps tell what it offers.
  // Null on failure (traced) or when the engine is not started.
  hvRenderWindow* createRenderWindow(HWND hwnd, int width, int height, int colorBits, int depthBits,
                                     int stencilBits, int samples, int reserved, int fullscreen,
                                     int doubleBuffered);
  // Makes the window's context current on the calling thread (null: none).
  bool setCurrentRenderWindow(hvRenderWindow* window);
  // The window current on the calling thread, or null.
  hvRenderWindow* getCurrentRenderWindow() const;
  // Presents the back buffer of the calling thread's current window.
  void displayCurrentRenderWindow();
  // Frees every object of the window, its context and the window record.
  // The window is made current on the calling thread first; afterwards no
  // window is current there. False for an unknown window.
  bool destroyRenderWindow(hvRenderWindow* window);
  int getRenderWindowCount() const;

private:
  Halvio() = default;
  volatile long m_started = 0;
  int m_glMajor = 0;
  int m_glMinor = 0;
};

} // namespace Halvio_nsp
