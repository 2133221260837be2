/*
 * Builds the About this computer sheet. It has fixed texts for the system, memory sizes and
 * running programs, a frame of system information, and three horizontal bars standing for memory
 * use. Three labels start empty and are filled on click from app(): Label3 with the major and
 * minor version, Label26 with the revision added, Label22 with the path. memoryBar sets the bars
 * up once, in the constructor.
 */
#include "machinfo.h"

namespace zorva::smallapps {

namespace {
// Background-only props for the plain labels and the frame.
const Props Grey{.back = LightGrey};

// The memory bars stand for use in percent; nothing reads them.
void memoryBar(HScrollBar* bar)
{
    // The range 0 to 100 is the percent scale. An arrow click moves 10; a click on the track moves
    // 1. Every bar starts at 0.
    bar->setRange(0, 100);
    bar->setSingleStep(10);
    bar->setPageStep(1);
    bar->setValue(0);
}
} // namespace

Form1::Form1()
    : Form({
          .caption = "About this computer",
          .back = LightGrey,
          .icon = ":/smallapps/machinfo.svg",
          .pointer = Pointer::Custom,
          .place = {0, 0, 8925, 7245},
          .clientSize = true,
      })
{
    Picture1 = make<PictureBox>("Picture1", "", {0, 0, 3255, 2895}, {.back = LightGrey, .border = false, .picture = ":/smallapps/computer.png"});
    Label1 = make<Label>("Label1", "Zorva System 11", {3360, 0, 5535, 735}, {.back = LightGrey, .font = Font{"Arial", 27.75}});
    Picture2 = make<PictureBox>("Picture2", "", {3480, 840, 615, 615}, {.back = LightGrey, .border = false, .picture = ":/platform/zorva.svg"});
    Label16 = make<Label>("Label16", "iZorva", {4440, 840, 1455, 495}, Grey);
    Label2 = make<Label>("Label2", QStringLiteral("\u00A9 2001-2002 Zorva Software"), {6000, 840, 2535, 255}, Grey);
    // Empty until clicked; on_Label3_Click fills it.
    Label3 = make<Label>("Label3", "", {3480, 1560, 2295, 255}, Grey);
    Label4 = make<Label>("Label4", "Build 8A50", {6000, 1560, 2295, 255}, {.back = LightGrey, .font = bold(12)});
    Frame1 = make<Frame>("Frame1", "System Information", {960, 3360, 7455, 975}, Grey);
    // The labels inside the frame take Frame1 as parent, so their places are measured from the
    // frame. Label26 at (1440, 600) therefore sits inside the frame's 7455 by 975 box.
    Label26 = make<Label>("Label26", "", {1440, 600, 1575, 255}, Grey, Frame1);
    Label22 = make<Label>("Label22", "", {3960, 480, 2415, 375}, Grey, Frame1);
    Label21 = make<Label>("Label21", "System folder:", {4080, 240, 1095, 255}, Grey, Frame1);
    Label20 = make<Label>("Label20", "System version: ", {120, 600, 1335, 255}, Grey, Frame1);
    Label18 = make<Label>("Label18", "16 MB-1GB", {2760, 240, 1335, 255}, Grey, Frame1);
    Label17 = make<Label>("Label17", "Pentium", {600, 240, 735, 255}, Grey, Frame1);
    Label15 = make<Label>("Label15", "Memory:", {1920, 240, 855, 255}, Grey, Frame1);
    Label14 = make<Label>("Label14", "CPU:", {120, 240, 1335, 255}, Grey, Frame1);
    Picture3 = make<PictureBox>("Picture3", "", {120, 3600, 735, 615}, {.back = LightGrey, .border = false, .picture = ":/smallapps/machinfo.svg"});
    Label5 = make<Label>("Label5", "Applications  currently running:", {120, 4440, 2175, 255}, Grey);
    // The scale captions are plain text and do not follow the bars' values.
    Label10 = make<Label>("Label10", "32MB", {2640, 4440, 735, 255}, Grey);
    Label11 = make<Label>("Label11", "64MB", {4080, 4440, 735, 255}, Grey);
    Label12 = make<Label>("Label12", "128MB", {5280, 4440, 735, 255}, Grey);
    Label13 = make<Label>("Label13", "256MB", {6240, 4440, 975, 255}, Grey);
    Label6 = make<Label>("Label6", "Homescape:", {360, 5040, 855, 255}, Grey);
    HScroll3 = make<HScrollBar>("HScroll3", "", {1680, 5040, 5775, 255});
    Label7 = make<Label>("Label7", "ZorvaBrowser:", {240, 5640, 1335, 255}, Grey);
    HScroll1 = make<HScrollBar>("HScroll1", "", {1680, 5640, 5775, 255});
    Label8 = make<Label>("Label8", "System services currently running", {120, 6240, 2415, 255}, Grey);
    Label9 = make<Label>("Label9", "Zorva Messenger:", {120, 6720, 1455, 375}, Grey);
    HScroll2 = make<HScrollBar>("HScroll2", "", {1800, 6720, 5895, 255});

    // The tool tips carry fixed memory figures, not measured ones.
    Label6->setToolTip(QStringLiteral("This application currently uses 12.5 MB of memory"));
    Label7->setToolTip(QStringLiteral("This application currently uses 1.1 MB of memory"));
    Label9->setToolTip(QStringLiteral("This application currently uses 650 KB of memory"));
    // Indexes 0, 1 and 2 follow the rows Homescape, ZorvaBrowser and Zorva Messenger. Each bar
    // shares its top with its label: 5040, 5640 and 6720.
    HScroll3->setProperty("Index", 0);
    HScroll1->setProperty("Index", 1);
    HScroll2->setProperty("Index", 2);
    // One loop gives all three bars the same range, steps and start value.
    for (HScrollBar* bar : {HScroll3, HScroll1, HScroll2})
        memoryBar(bar);

    // Only the three labels that start empty react to clicks.
    on(Label3, &Label::Click, &Form1::on_Label3_Click);
    on(Label26, &Label::Click, &Form1::on_Label26_Click);
    on(Label22, &Label::Click, &Form1::on_Label22_Click);
}

void Form1::on_Label3_Click()
{
    // For major 11 and minor 1 the caption becomes "Version 11.1". Clicking again writes the same
    // text.
    Label3->setCaption(QStringLiteral("Version ") + QString::number(app().major) + QStringLiteral(".") + QString::number(app().minor));
}

void Form1::on_Label26_Click()
{
    // As for Label3, with the revision added: major 11, minor 1 and revision 3 give "Version
    // 11.1.3".
    Label26->setCaption(QStringLiteral("Version ") + QString::number(app().major) + QStringLiteral(".") + QString::number(app().minor)
                        + QStringLiteral(".") + QString::number(app().revision));
}

// Shows app().path() unchanged.
void Form1::on_Label22_Click() { Label22->setCaption(app().path()); }

} // namespace zorva::smallapps
