#include "Orvanta.h"

SIZE mainWindowSize(int gpus, bool detailed, bool toggled) {
  if (detailed) {
    int w = gpus == 0 ? 350 : gpus * 350;
    int h = gpus == 0 ? 250 : (toggled ? 800 : 700);
    return {w, h};
  }
  // The simplified view has one width whichever way it was reached; the
  // painter widens the window to its longest line (fitWindowToContent).
  (void)toggled;
  return {350, gpus == 0 ? 250 : gpus * 250};
}
