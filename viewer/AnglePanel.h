// The angle panel: the sub-window that lists the joint values beside the hand.
#pragma once

// Formatting buffer of every panel line.
extern char panelText[100];

void ReshapePanel(int width, int height);
// Everything DisplayPanel draws, into the back buffer of the panel, without showing it. The
// back buffer keeps the picture between frames: new values redraw only the rows of the
// lines whose text changed.
void DrawPanelFrame();
// The next DrawPanelFrame draws the whole panel, as if the back buffer held nothing.
void RedrawWholePanelNextFrame();
// Display callback of the panel.
void DisplayPanel();
void DrawSmallText(const char* text);
void DrawTitleText(const char* text);

// True when the joint values as they stand now would change the panel's text from what
// the screen shows: only then is the panel worth a redraw.
bool PanelTextChanged();
