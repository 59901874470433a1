#pragma once
// The logo every built-in demo shows: a 256 x 256 RGB JPEG compiled into the
// program (resources/demos/demo_logo.jpg, made by make_demo_logo.c).

const unsigned kDemoLogoJpegSize = 9150;

const unsigned char* demoLogoJpeg();
unsigned demoLogoJpegSize();
