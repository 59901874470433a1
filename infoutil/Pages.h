#pragma once
// The seven tab pages of the main dialog and what the main dialog's timer
// asks of them.

#include <windows.h>

INT_PTR CALLBACK gpuPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK openglPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK cudaPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK openclPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK vulkanPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK demosPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK toolsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

// Once a second, from the main dialog's timer (main thread).
void updateOpenGLMemoryLine();                          // OpenGL page
void updateGpuTemperature();                            // GPU page
void updateGpuLiveValues(HWND gpuPage, int gpuIndex);   // GPU page
