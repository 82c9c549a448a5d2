#pragma once
// The notes field's whole text as the notes page holds it: lines separated
// by CR LF, and every other character kept as it was set.
//
// The text field ends a paragraph at a paragraph separator (U+2029) and at
// U+FDD0 and U+FDD1, as it does at a line break, so such a character that a
// notes file holds would come back as CR LF after any edit. The field shows
// each of them as a visible stand-in whose character format carries the
// original, and the text is read back with the originals in their place.
// What the user types never carries that format.

#include <QString>

class QPlainTextEdit;

// Replaces the field's text; CR LF starts a new line.
void SetNotesFieldText(QPlainTextEdit& field, const QString& text);

// The field's text, its lines joined with CR LF.
QString NotesFieldText(const QPlainTextEdit& field);
