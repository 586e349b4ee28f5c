// The configuration file's handlers: the session reads and writes the image.
#include "console/consolesession.h"
#include "console/maincfg.h"
#include "platform/services.h"

void TMainConfig::Save_t_fileClick() {
    if (!Services::prompts().saveFile(Savefile)) return;
    session_.SaveConfigFile(Savefile.fileName);
}

void TMainConfig::Load_t_from_fileClick() {
    if (!Services::prompts().openFile(Openfile)) return;
    session_.LoadConfigFile(Openfile.fileName);
    // The counts the page now shows come from the file: give no tank or unit its defaults.
    struct Keep {
        bool& flag;
        ~Keep() { flag = false; }
    } keep{keepRecords_};
    keepRecords_ = true;
    ShowConsoleConfig();
}
