#pragma once

class QLineEdit;

// Whether the user agent typed into an online map dialog's field can be kept. One that
// holds a control character (a line break, a tab, ...) could add headers of its own to
// every tile request: a modal warning over the field's window says so, the field gets the
// focus with its text selected, and the answer is false.
bool acceptUserAgentField(QLineEdit* field);
