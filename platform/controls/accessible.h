#pragma once

class QWidget;

namespace zorva {

// Gives the suite's own controls (labels, frames, drawing surfaces) their
// names, roles and actions for screen readers; safe to call often.
void installAccessibility();

// Names every input box, list and slider of a form that has no name of its
// own after the label that names it: the nearest label just left of it on
// its line, or just above it.
void nameBoxesAfterLabels(QWidget* form);

} // namespace zorva
