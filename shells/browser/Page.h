// What the shell asks of the page around the canvas: the canvas's size, the
// cursor, the person's gestures, the message box and the end of the
// program. The page provides, on the module object: `canvas` (the card's
// canvas), `cardMessageBox(caption, text)` (a promise that settles when the
// dialog is dismissed), `cardGesture(touch)` (a click, tap or key that asks
// for full screen; without it the page itself is asked for full screen) and
// `cardWaitsForPlay` (true: the card stands still on its first frame until
// the page calls Module._CardPlay()), `cardClip` ({ width, height,
// framesPerSecond }: the page draws a clip of that size, frame by frame)
// and `cardStandsStill(still)` (told when the card's time stops or goes on:
// a page playing the card's sound stops and starts it with the card).
#pragma once

// The CSS selector the canvas is found by (it is given an id for it).
const char* NameCanvas();

// Makes the drawing buffer the canvas's size in device pixels, at most two
// per CSS pixel (more costs a phone's battery and shows nothing more), or
// the clip's size for a clip; true when it changed (which also cleared it).
bool FitCanvasToPage();

void ShowCursorOverCanvas(bool visible);

// A click, tap (touch) or key that asks for full screen: the browser grants
// it only from within the handler of such a gesture.
void TellPageOfGesture(bool touch);

// Tells the page that the card's time stopped (the page hidden, waiting for
// Play, the context lost) or goes on again.
void TellPageCardStandsStill(bool still);

// The frames per second of the clip the page asks for; 0 for none.
int PageClipFramesPerSecond();

// Whether the page asks the card to stand still on its first frame.
bool PageWantsFirstFrameStill();

// Shows the message box, and once it is dismissed ends the program.
void ShowMessageThenEnd(const char* caption, const char* text);

// Ends the program from the page's event loop, after the current callback:
// its exit handlers run and the page hears of it (onExit).
void EndProgramSoon(int status);
