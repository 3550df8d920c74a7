// Hands the drawn frame to the display.
#pragma once

// Finishes a frame: with the display-inversion setting on, every byte of the
// frame is complemented in place (so every frame is drawn anew from a clear
// one), then the frame goes to the host's display.
void Anzeige_GibBildAus();
// The same without the inversion: the screens that must always read the same
// way (the chimney sweep's countdown, the anti-blocking run, the system picture).
void Anzeige_GibBildAusOhneInvertierung();
