#pragma once

namespace zorva {

class Form;

// Shows a form modeless above an owner form: it is shown and activated, the
// window manager keeps it above its owner from then on, and it is unloaded
// together with its owner, as an owned window goes with its owner.
void showOwned(Form& form, Form& owner);

// The form's owner, or nullptr.
Form* ownerOf(const Form& form);

} // namespace zorva
