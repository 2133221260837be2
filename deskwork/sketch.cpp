/*
 * Builds the sketch window's Draw and Help menus and wires the pointer's moves and each menu item
 * to a handler. The move handler draws on the window's surface. The Draw items set that surface's
 * pen width, clear it or end the runtime, and About shows a message.
 */
#include "sketch.h"

namespace zorva::deskwork {

Form18::Form18()
    : Form({
          .caption = "Zorva Sketch",
          .back = LightGrey,
          .fore = Black,
          .icon = ":/deskwork/sketch.svg",
          .border = Border::Sizable,
          .place = {165, 450, 6075, 5145},
      })
{
    // Items show in the order they are added, so the separator sits between the three width items
    // and Erase and Quit.
    mendraw = menu("mendraw", "&Draw");
    mpix = item(mendraw, "mpix(1)", "&1 Pixel");
    mpix2 = item(mendraw, "mpix2(2)", "&2 Pixel");
    mpix3 = item(mendraw, "mpix3(3)", "&3 Pixel");
    m = mendraw->addSeparator();
    m->setObjectName(QStringLiteral("m(1)"));
    mde = item(mendraw, "mde", "E&rase");
    drawex = item(mendraw, "drawex", "&Quit");
    mh = menu("mh", "&Help");
    mab = item(mh, "mab", "&About Zorva Sketch");

    on(client(), &Surface::MouseMove, &Form18::on_Form_MouseMove);
    on(mpix, &Form18::on_mpix_Click);
    on(mpix2, &Form18::on_mpix2_Click);
    on(mpix3, &Form18::on_mpix3_Click);
    on(mde, &Form18::on_mde_Click);
    on(drawex, &Form18::on_drawex_Click);
    on(mab, &Form18::on_mab_Click);
}

// Every move plots the pointer's point and makes it the surface's current position, whether or not
// a button is held; with button 1 a move to (300, 200) also draws a line from (0, 0) to (300,
// 200).
void Form18::on_Form_MouseMove(int button, double x, double y)
{
    Surface& s = surface();
    s.currentX = x;
    s.currentY = y;
    s.pset(x, y);
    // The left button alone: a line from the window's origin, so that
    // dragging fans out from the top-left corner.
    if (button == 1)
        s.line(0, 0, x, y);
}

// The three width items differ only in the value, 1, 2 or 3, that they write to the surface's
// drawWidth.
void Form18::on_mpix_Click() { surface().drawWidth = 1; }
void Form18::on_mpix2_Click() { surface().drawWidth = 2; }
void Form18::on_mpix3_Click() { surface().drawWidth = 3; }
// Erase calls cls on the surface; Quit ends the runtime instead of unloading only this form.
void Form18::on_mde_Click() { surface().cls(); }
void Form18::on_drawex_Click() { rt().end(); }
void Form18::on_mab_Click() { msgBox(QStringLiteral("Version 1.0")); }

} // namespace zorva::deskwork
