#pragma once
#include "platform/controls/commondialog.h"
#include "platform/pictures/drawing.h"
#include "platform/zorva.h"

namespace zorva::photoframe {

// The viewer: draws the chosen picture shrunk to fit its picture area and
// centred; help, about and exit.
class Form2 : public Form {
public:
    static constexpr const char* Name = "Form2";
    Form2();

    Label* Label2;
    Label* Label3;
    PictureBox* picContainer;
    CommandButton* Command1;
    CommandButton* Command4;
    CommandButton* Command3;
    CommandButton* Command2;
    CommonDialog* CommonDialog1;

    // The picture of the last Open; none before the first.
    Picture CurrentPicture;

    void on_Form_Load() override;
    void on_Command1_Click();
    void on_Command4_Click();
    void on_Command3_Click();
    void on_Command2_Click();

    // Loads a file as the picture and draws it; a file that cannot be shown
    // gives a message and leaves the picture as it was.
    void OpenPicture(const QString& path, const QString& title);
    void DrawPicture();
    void HelpProc();
    static int HyperJump(const QString& target);

    struct Extent {
        double width, height;
    };
    struct Place {
        double left, top;
    };
    static Extent FitToArea(double pictureWidth, double pictureHeight, double areaWidth, double areaHeight);
    static Place CenterInArea(double width, double height, double areaWidth, double areaHeight);

    // Where the draw routine puts a picture of this natural size (HiMetric):
    // its size in twips (single precision, as converted), the drawn size and
    // the left and top handed to the painter (single precision).
    struct Placement {
        float W, H;
        double width, height;
        float left, top;
    };
    Placement PlacePicture(qint32 naturalWidth, qint32 naturalHeight) const;

    static QString faultText(PictureFault fault, const QString& fileTitle);
};

// A file named on the command line: opened when the viewer first appears.
void setStartupPicture(const QString& path);

} // namespace zorva::photoframe
