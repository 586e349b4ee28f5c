// Ostrel, the probe configuration program.
#include <QApplication>
#include <QLocale>

#include "common/numtext.h"
#include "platform/appsetup.h"
#include "platform/errorguard.h"
#include "platform/prompts.h"
#include "platform/services.h"
#include "probetool/HelpWin.h"
#include "probetool/probc.h"
#include "probetool/scanb.h"

namespace {
// The program's identity, given both to the command-line answer and to the application's dressing;
// its last member is left empty.
const ProgramIdentity Ostrel{"ostrel",
                             "org.tankcfg.Ostrel",
                             "Ostrel",
                             "Ostrel sets up the level probes on an RS-485 probe bus: address, speed of "
                             "wire, length, filter, float mode and two-point calibration.",
                             {}};  // it proposes its frame logs in the folder itself
}  // namespace

int main(int argc, char** argv) {
    // When the command line alone is answered, its exit code ends the program before any
    // QApplication exists.
    if (const auto answered = AnswerCommandLine(argc, argv, Ostrel)) return *answered;
    QApplication app(argc, argv);
    PrepareApplication();
    const StartOutcome start = DressApplication(Ostrel, app.arguments());
    if (start.exitCode) return *start.exitCode;
    const QString sep = QLocale::system().decimalPoint();
    // Only a single ASCII character from the system locale replaces DecimalSeparator; a longer or
    // non-ASCII separator leaves its default in place.
    if (sep.size() == 1 && sep.at(0).unicode() < 0x80) DecimalSeparator = char(sep.at(0).unicode());
    Services::installReal();
    SetAppTitle(OstrelTitle);
    RegisterHelpFile(OstrelHelpFile);
    if (!start.folderError.isEmpty())
        Services::prompts().messageBox(OstrelTitle, start.folderError, MsgIcon::Warning, MbOk);

    // The windows in their order: the main window first (its creation searches the ports).
    Tprobc probc;
    // The bus-scan dialog takes the main window as parent and the same link, so both work through
    // one engine.
    auto* scanbus = new TScanbus(&probc, probc.Link());
    // The windows are attached only after Tprobc's constructor, so FormCreate, run from that
    // constructor, still sees no Scanbus or HelpWindow.
    probc.AttachWindows(scanbus, new THelpWindow(&probc));
    // When the port search found no usable port, FormCreate marked the window terminated, and the
    // program ends with 0 without showing it.
    if (probc.Terminated()) return 0;
    probc.show();
    return app.exec();
}
