/*
 * Builds the word processor: a borderless window holding one multi-line text box with both scroll
 * bars, under File, Edit, Tools and Help menus whose items each carry a Ctrl shortcut. New and
 * Save empty the text box, and Open creates document.txt in the current folder and reports how
 * that went. Print sends the text to the printer, Copy puts the whole text on the clipboard, and
 * Exit ends the runtime. Tools gets no items.
 */
#include "word.h"
#include "platform/host/files.h"

#include <QDir>

namespace zorva::deskwork {

// The size is the client area's, so that the text box's lower scroll bar shows whole.
Form13::Form13()
    : Form({
          .caption = "ZorvaWord",
          .back = LightGrey,
          .icon = ":/deskwork/word.svg",
          .border = Border::None,
          .place = {150, 435, 6735, 7530},
          .clientSize = true,
      })
{
    // With the 6735 wide client area, x 240 plus width 6255 leaves 240 on the right as on the
    // left; 240 plus height 7095 leaves 195 below.
    Text1 = make<TextBox>("Text1", "", {240, 240, 6255, 7095}, {.border = false, .multiLine = true, .scrollBars = ScrollBars::Both});

    mfile = menu("mfile", "File");
    mfs = item(mfile, "mfs", "New", QKeySequence(Qt::CTRL | Qt::Key_N));
    mop = item(mfile, "mop", "Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    mfn = item(mfile, "mfn", "Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    mpr = item(mfile, "mpr", "Print", QKeySequence(Qt::CTRL | Qt::Key_P));
    mqu = item(mfile, "mqu", "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    medit = menu("medit", "Edit");
    mco = item(medit, "mco", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    mpaste = item(medit, "mpaste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    mtools = menu("mtools", "Tools");
    mhelp = menu("mhelp", "Help");
    mhab = item(mhelp, "mhab", "About Zorva Deskwork", QKeySequence(Qt::CTRL | Qt::Key_A));

    on(mfs, &Form13::on_mfs_Click);
    on(mop, &Form13::on_mop_Click);
    on(mfn, &Form13::on_mfn_Click);
    on(mpr, &Form13::on_mpr_Click);
    on(mqu, &Form13::on_mqu_Click);
    on(mco, &Form13::on_mco_Click);
    on(mpaste, &Form13::on_mpaste_Click);
    on(mhab, &Form13::on_mhab_Click);
}

// Focus goes to the text box when the form loads, so typing lands there without a first click.
void Form13::on_Form_Load() { Text1->setFocus(); }

void Form13::on_mfs_Click() { Text1->setText(QString()); }

void Form13::on_mop_Click()
{
    // why receives createTextFile's reason on failure; the message puts the current folder, in
    // native separators, before it.
    QString why;
    if (!createTextFile(QStringLiteral("document.txt"), &why)) {
        // Nothing was loaded, so the text stays and no success is claimed.
        msgBox(QStringLiteral("\"document.txt\" could not be created in %1. %2")
                   .arg(QDir::toNativeSeparators(QDir::currentPath()), why),
               MsgError);
        return;
    }
    // On success the box is emptied, not filled from the file, and only then is the message shown.
    Text1->setText(QString());
    msgBox(QStringLiteral("Document loaded"));
}

// Save keeps nothing: it empties the text, as New does.
void Form13::on_mfn_Click() { Text1->setText(QString()); }

// endDoc follows print at once, so each Print click yields one document holding the whole text.
void Form13::on_mpr_Click()
{
    printer().print(Text1->text());
    printer().endDoc();
}

// Exit ends the runtime, as Sketch's Quit does.
void Form13::on_mqu_Click() { rt().end(); }

// The whole document, whatever is selected.
void Form13::on_mco_Click() { setClipboardText(Text1->text()); }

void Form13::on_mpaste_Click() {}

void Form13::on_mhab_Click()
{
    msgBox(QStringLiteral("Zorva Deskwork, version 2.0. Copyright (c) 2002 Zorva Software. All rights reserved."));
}

} // namespace zorva::deskwork
