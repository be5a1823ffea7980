// What the shell asks of the page around the canvas: the canvas's size, the
// cursor, full screen, the message box and the end of the program. The page
// provides, on the module object: `canvas` (the card's canvas) and
// `cardMessageBox(caption, text)` (a promise that settles when the dialog
// is dismissed).
#pragma once

// The CSS selector the canvas is found by (it is given an id for it).
const char* NameCanvas();

// Makes the drawing buffer the canvas's size in device pixels; true when
// it changed (which also cleared it).
bool FitCanvasToPage();

void ShowCursorOverCanvas(bool visible);

// Asks for the whole page to be full screen; the browser grants it only
// from within the handler of a person's click, tap or key.
void AskForFullScreen();

// Shows the message box, and once it is dismissed ends the program.
void ShowMessageThenEnd(const char* caption, const char* text);

// Ends the program from the page's event loop, after the current callback:
// its exit handlers run and the page hears of it (onExit).
void EndProgramSoon(int status);
