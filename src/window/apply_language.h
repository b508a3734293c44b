#pragma once

class QWidget;
struct TProp;

// Writes the current language's texts into `window`'s controls. False when no
// language is current or the file holds no texts for the window's own class
// (then nothing is written, even where its base classes have texts); true
// otherwise, also when no text changed anything.
bool LcApplyToForm(QWidget* window);

// Writes one text: finds the component named by the entry (or the window
// itself), walks the entry's property path and sets the text property, or the
// string-list line, at its end. An entry that names nothing the window has, or
// a property that holds no text or cannot be written, changes nothing.
void ApplyEntry(const TProp& entry, QWidget* window);
