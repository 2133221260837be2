/*
 * Reads the licence agreement from a resource and shows it in a fixed tool window kept out of the
 * taskbar.
 */
#include "licence.h"

#include <QFile>

namespace zorva::shell {

QString Dialog::licenceText()
{
    // One text for the window and for the packages' copyright file.
    QFile file(QStringLiteral(":/shell/licence.txt"));
    // If the resource cannot be opened, the box is left empty rather than raising an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The text is decoded as UTF-8, then each LF becomes CR LF, the line end the text box is given
    // elsewhere.
    return QString::fromUtf8(file.readAll()).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

Dialog::Dialog()
    : Form({
          .caption = "EULA",
          .back = LightGrey,
          .border = Border::FixedToolWindow,
          .place = {2760, 3705, 6030, 5010},
          .inTaskbar = false,
      })
{
    Text1 = make<TextBox>("Text1", licenceText(), {120, 120, 5655, 4575}, {.multiLine = true, .scrollBars = ScrollBars::Both});
}

} // namespace zorva::shell
