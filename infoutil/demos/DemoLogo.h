#pragma once
// The logo every built-in demo shows: a 256 x 256 RGB JPEG compiled into the
// program (resources/media/spectrine_logo.jpg, drawn by scripts/gen_media.py;
// the engine demos show the same image).

const unsigned kDemoLogoJpegSize = 9150;

const unsigned char* demoLogoJpeg();
unsigned demoLogoJpegSize();
