#version 450
// A compute stage that does nothing; it has no place in a graphics pipeline.
layout(local_size_x = 1) in;
void main() {}
