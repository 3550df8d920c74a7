// Hands the drawn frame to the display.
#pragma once

// Finishes a frame: with the display-inversion setting on, every byte of the
// frame is complemented in place (so every frame is drawn anew from a clear
// one), then the frame goes to the host's display.
void Anzeige_GibBildAus();
