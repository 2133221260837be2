/*
 * Builds the borderless splash card and runs its countdown. The card is a picture with transparent
 * labels and a timer, tmrCountDown. On load the count caption is set to "5". Each timer tick reads
 * that caption back as a number and writes it minus one, so the caption itself is the only
 * counter. At 4, which is the first tick, the viewer is shown under the card. At 0, the fifth
 * tick, the timer stops and the card unloads.
 */
#include "splash.h"
#include "viewer.h"

#include "platform/runtime/owner.h"

#include <QApplication>

namespace zorva::photoframe {

namespace {
// Bold Lucida Sans at the given size, because the third Font field is the bold flag.
Font lucida(double points) { return Font{QStringLiteral("Lucida Sans"), points, true}; }
Font arial(double points) { return Font{QStringLiteral("Arial"), points, false}; }
// The palette's highlighted-text colour, repacked into the 0x00BBGGRR form that the label props
// take.
Color highlightedText() { return fromQColor(QApplication::palette().color(QPalette::HighlightedText)); }
} // namespace

// The card is declared in twips: 5745 × 3255 comes to 383 × 217 pixels through px(), which rounds
// (n + 7) / 15 down.
Form1::Form1()
    : Form({
          .caption = "Form1",
          .picture = ":/photoframe/splash.png",
          .border = Border::None,
          .place = {0, 0, 5745, 3255},
          .inTaskbar = false,
      })
{
    tmrCountDown = timer("tmrCountDown", 1000);
    Label9 = make<TransparentLabel>("Label9", "Zorva ", {255, 105, 1110, 345}, {.fore = 0x000040C0, .font = lucida(15.75)});
    Label4 = make<TransparentLabel>("Label4", "Photoframe v 2002", {1320, 120, 3510, 345}, {.fore = White, .font = lucida(15.75)});
    Label8 = make<TransparentLabel>("Label8", QStringLiteral("\u00A9 2002 Zorva Software"), {2640, 840, 2640, 255}, {.font = arial(11.25)});
    Label7 = make<TransparentLabel>("Label7", QStringLiteral("\u00AE All rights reserved."), {2640, 1200, 1965, 255}, {.font = arial(11.25)});
    Label6 = make<TransparentLabel>("Label6", "zorva", {360, 960, 1725, 630}, {.fore = highlightedText(), .font = lucida(27.75)});
    Label1 = make<TransparentLabel>("Label1", "This splash will go away in", {2160, 2880, 2355, 240}, {.fore = highlightedText(), .font = sansSerif(9.75)});
    lblCountDown = make<TransparentLabel>("lblCountDown", "", {4560, 2880, 75, 240}, {.fore = Yellow, .font = bold(9.75)});
    Label3 = make<TransparentLabel>("Label3", "seconds", {4780, 2880, 780, 240}, {.fore = highlightedText(), .font = sansSerif(9.75)});

    on(tmrCountDown, &Timer::Tick, &Form1::on_tmrCountDown_Timer);
}

void Form1::on_Form_Load()
{
    // The countdown's starting value lives only in this caption; on_tmrCountDown_Timer parses it
    // on every tick.
    lblCountDown->setCaption(QStringLiteral("5"));
}

void Form1::on_tmrCountDown_Timer()
{
    // The caption is parsed, lowered by one and written back as text, so "5" becomes "4" on the
    // first tick and "0" on the fifth.
    lblCountDown->setCaption(QString::number(lblCountDown->caption().toDouble() - 1));
    if (lblCountDown->caption().toDouble() == 4) {
        Form2& viewer = rt().show<Form2>();
        // The viewer is linked to the card through showOwned, so the card stays above it until the
        // card unloads.
        showOwned(*this, viewer);
    }
    if (lblCountDown->caption().toDouble() == 0) {
        // The timer is stopped before the unload so that no further tick arrives to count below
        // zero on a form being unloaded.
        tmrCountDown->setEnabled(false);
        rt().unload(this);
    }
}

} // namespace zorva::photoframe
