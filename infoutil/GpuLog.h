#pragma once
// Start-up lines about the graphics hardware the GPU monitoring library found.

class Probelux;

// Display-device identifiers of the library's GPUs, then for each of the
// gpuCount GPUs its name, PCI identifiers, bus, configuration, temperature,
// driver, (NVIDIA) clocks, power and fans, P-states and fan speed.
void logGpus(Probelux* plx, int gpuCount);
