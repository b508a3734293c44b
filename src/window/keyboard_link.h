#pragma once

class QKeyEvent;
class QLabel;

// Makes a label that acts as a link reachable without a mouse: a tab stop with a
// visible focus, whose Space and Enter reach the label's own key handling
// instead of the window's default button, and which screen readers see as a
// link with a press action (pressing it is a Space key press on the label).
// Call before the label gets its text: accessibility takes a first look at a
// label when its text is set.
void makeKeyboardLink(QLabel* label);

// Space, Enter or the keypad's Enter with no other modifier: the keys that
// press such a link.
bool isLinkPressKey(const QKeyEvent* key);
