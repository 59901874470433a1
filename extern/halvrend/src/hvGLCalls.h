#pragma once
// The calls that go through the entry point the current context really
// offers (core or extension names), or step aside where it has none.

#include "halvrend/hvGLSupport.h"

namespace Halvio_nsp {

// Reads the current context (GLEW initialised for it).
hvGLSupport hvReadCurrentGLSupport();

// The support of the calling thread's current window (nothing without one).
const hvGLSupport& hvCurrentGLSupport();

// Selects a texture unit for the calls that follow; false, and nothing
// selected, for a unit other than 0 on a context without multitexture.
bool hvSelectTextureUnit(int unit);
bool hvSelectClientTextureUnit(int unit);

// Buffer objects through the context's names; nothing where it has none.
void hvGenBuffers(int count, unsigned* ids);
void hvDeleteBuffers(int count, const unsigned* ids);
void hvBindArrayBuffer(unsigned id);
void hvBindElementBuffer(unsigned id);
void hvArrayBufferData(long long bytes, const void* data);
void hvElementBufferData(long long bytes, const void* data);

// glDrawElements of 32-bit indices, instanced through the context's names
// where it has them (one instance otherwise).
void hvDrawElements(unsigned mode, int count, const void* indices, int instances);

// glUseProgram(0) where programs exist.
void hvUseNoProgram();

} // namespace Halvio_nsp
