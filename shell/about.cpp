/*
 * Builds the about box and starts the host's system-information program from it. The constructor
 * lays out the controls and wires three clicks, and on_Form_Load then replaces the design-time
 * captions with texts taken from app(). StartSysInfo gets a command line through GetKeyValue,
 * first from one key and then through a folder read from a second key. It shows the same
 * Unavailable box on every failure path. GetKeyValue opens and closes the key itself.
 */
#include "about.h"
#include "platform/host/commands.h"
#include "platform/host/files.h"
#include "platform/host/registry.h"

namespace zorva::shell {

namespace {
constexpr quint32 KeyAllAccess = 0x2003F;
const QString SysInfoLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString SysInfoLocationValue = QStringLiteral("MSINFO");
const QString Unavailable = QStringLiteral("System Information Is Unavailable At This Time");
const Props Grey{.back = LightGrey};
} // namespace

frmAbout::frmAbout()
    : Form({
          .caption = "About Zorva System",
          .back = LightGrey,
          .icon = ":/shell/about.svg",
          .pointer = Pointer::Custom,
          .place = {2355, 1950, 6495, 4950},
          .centre = false,
      })
{
    const Props Button{.back = LightGrey, .graphical = true};
    picIcon = make<PictureBox>("picIcon", "", {240, 240, 360, 360}, {.back = LightGrey, .border = false, .picture = ":/shell/about_icon.png", .autoSize = true});
    cmdOK = make<CommandButton>("cmdOK", "&OK", {4800, 3120, 1260, 345}, Button);
    cmdSysInfo = make<CommandButton>("cmdSysInfo", "&System Info...", {4800, 3600, 1245, 345}, Button);
    Label7 = make<Label>("Label7", "Licence agreement", {120, 2280, 3975, 375}, Grey);
    Label6 = make<Label>("Label6", "", {120, 3480, 3855, 495}, Grey);
    Label5 = make<Label>("Label5", "", {120, 2760, 3855, 495}, Grey);
    Label3 = make<Label>("Label3", "Zorva System 11", {960, 240, 4815, 375}, {.back = LightGrey, .font = sansSerif(13.5)});
    Label1 = make<Label>("Label1", QStringLiteral("Copyright \u00A9 2001-2002 Zorva Software"), {120, 1320, 5055, 375}, Grey);
    Line1 = make<Line>("Line1", "", {});
    // Both ends are given in twips and converted to pixels. Starting at -120 lets the rule begin
    // beyond the form's left edge and run across to 6120.
    Line1->setEnds(QPoint(px(-120), px(2160)), QPoint(px(6120), px(2160)));
    Line1->setColor(Black);
    Line1->setProperty("Index", 1);
    lblVersion = make<Label>("lblVersion", "Version" + QString(19, QLatin1Char(' ')), {210, 900, 4845, 225}, Grey);

    on(cmdOK, &CommandButton::Click, &frmAbout::on_cmdOK_Click);
    on(cmdSysInfo, &CommandButton::Click, &frmAbout::on_cmdSysInfo_Click);
    on(Label7, &Label::Click, &frmAbout::on_Label7_Click);
}

void frmAbout::on_Form_Load()
{
    // All three labels get the same text, which replaces Label7's design caption, Licence
    // agreement.
    Label5->setCaption(QStringLiteral("Zorva"));
    Label6->setCaption(QStringLiteral("Zorva"));
    Label7->setCaption(QStringLiteral("Zorva"));
    setCaption(QStringLiteral("About ") + app().title);
    // With major 11, minor 10 and revision 8050 this reads Version 11.10.8050.
    lblVersion->setCaption(QStringLiteral("Version %1.%2.%3").arg(app().major).arg(app().minor).arg(app().revision));
}

void frmAbout::on_cmdOK_Click() { rt().unload(this); }
void frmAbout::on_cmdSysInfo_Click() { StartSysInfo(); }
void frmAbout::on_Label7_Click() { rt().show("Dialog"); }

// The result of the first read decides the path. A read value is launched as it stands, a
// zero-length value is reported at once, and an absent one falls back to the location key.
void frmAbout::StartSysInfo()
{
    QString command;
    switch (GetKeyValue(HKeyLocalMachine, QString::fromLatin1(SysInfoKey), QString::fromLatin1(SysInfoValue), command)) {
    case KeyRead::Read:
        // A value that was read but cannot be started is not looked for elsewhere.
        break;
    case KeyRead::Broken:
        msgBox(Unavailable, MsgOk);
        return;
    case KeyRead::Unread: {
        QString folder;
        // Only a fully read folder is accepted here, so a zero-length location also ends in the
        // message.
        if (GetKeyValue(HKeyLocalMachine, SysInfoLocationKey, SysInfoLocationValue, folder) != KeyRead::Read) {
            msgBox(Unavailable, MsgOk);
            return;
        }
        // The folder is in the registry's backslash form, so the name is joined with a backslash
        // before hostPath converts it.
        const QString exe = folder + QStringLiteral("\\MSINFO32.EXE");
        if (findFile(exe).isEmpty()) {
            msgBox(Unavailable, MsgOk);
            return;
        }
        // The name find file found, in this host's separators, quoted so blanks cannot split it.
        command = programCommandLine(hostPath(exe));
        break;
    }
    }
    if (!tryLaunch(command, WindowState::Normal))
        msgBox(Unavailable, MsgOk);
}

frmAbout::KeyRead frmAbout::GetKeyValue(quint32 KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal)
{
    constexpr quint32 BufferSize = 1024;
    RegKey hKey = 0;
    // Every failure exit goes through fail, which clears KeyVal. It closes the key only when
    // regOpenKey gave one, since hKey stays 0 until then.
    const auto fail = [&](KeyRead how) {
        KeyVal.clear();
        if (hKey)
            host().regCloseKey(hKey);
        return how;
    };

    if (host().regOpenKey(KeyRoot, KeyName, 0, KeyAllAccess, &hKey) != RegOk)
        return fail(KeyRead::Unread);

    QByteArray buffer(BufferSize, '\0');
    quint32 size = BufferSize;
    quint32 type = 0;
    if (host().regQueryValue(hKey, SubKeyRef, &type, buffer.data(), &size) != RegOk)
        return fail(KeyRead::Unread);
    if (size == 0)
        return fail(KeyRead::Broken);

    // qMin keeps the slice inside the buffer even if size came back larger. One trailing zero byte
    // is then dropped.
    QByteArray kept = buffer.left(int(qMin(size, BufferSize)));
    if (kept.endsWith('\0'))
        kept.chop(1);

    switch (type) {
    case RegSz:
        KeyVal = QString::fromLocal8Bit(kept);
        break;
    case RegDword: {
        // Least significant byte first; what a dropped final code 0 took away was a zero byte.
        quint32 n = 0;
        // For example, stored bytes 2C 01 00 00 lose their last zero to the chop, leaving 2C 01
        // 00. Reading from the end gives 0x00012C, so KeyVal is 300. Four FF bytes give -1 through
        // the signed cast.
        for (int i = qMin<int>(kept.size(), 4) - 1; i >= 0; --i)
            n = (n << 8) | quint8(kept[i]);
        KeyVal = QString::number(qint32(n));
        break;
    }
    // Other types leave KeyVal as the caller passed it, yet still report Read.
    default:
        break;
    }

    host().regCloseKey(hKey);
    return KeyRead::Read;
}

} // namespace zorva::shell
