#pragma once
#include "platform/host/host.h"

#include <QImage>
#include <QString>

class QWidget;

namespace zorva {

// What the running program knows of itself.
struct AppInfo {
    QString title;
    int major = 0;
    int minor = 0;
    int revision = 0;
    QString helpFile;
    QString path() const;   // the folder the program was started from
};
AppInfo& app();

// Message box; an empty title gives the program's title. Returns ResultOk,
// ResultYes or ResultNo. If the program ended while the box was open, the
// calling handler is left.
int msgBox(const QString& text, int style = MsgOk, const QString& title = {});

// N beep requests in immediate succession.
void beep(int times = 1);

// Starts a program; when it cannot be started the user is told and the
// program goes on. tryLaunch only reports.
void launch(const QString& commandLine, WindowState state);
bool tryLaunch(const QString& commandLine, WindowState state);

// Opens a document or address with its associated program.
void openDocument(const QString& fileOrUrl);

// The local time of day in the host's time format, with seconds.
QString currentTimeText();
QString timeText(const QTime& t);

void setClipboardText(const QString& text);

// The program-wide printer: text lines go into the current document at the
// font size in effect; EndDoc sends it. FontSize persists between documents.
class Printer {
public:
    static constexpr double DefaultFontSize = 10;
    void print(const QString& text);        // the text and a line end
    double fontSize() const { return m_fontSize; }
    void setFontSize(double points) { m_fontSize = points; }
    void endDoc();
    // One page holding a window's area as shown (a form's client area).
    void printForm(QWidget& area);
    bool hasPendingDocument() const { return !m_job.isEmpty(); }
    void reset()
    {
        m_job.clear();
        m_fontSize = DefaultFontSize;
    }
private:
    PrintJob m_job;
    double m_fontSize = DefaultFontSize;
};
Printer& printer();

} // namespace zorva
