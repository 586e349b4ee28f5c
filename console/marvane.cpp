/*
 * Builds the program: it creates the console session and the probe-bus session first, then each
 * window through make(), which keeps the window in windows_ in creation order and returns the
 * pointer stored in forms_. Windows of the console get the console session, those of the bus get
 * the probe-bus session, and the main window gets both. Once all windows exist, three of them are
 * handed the windows they open. The destructor tears down in reverse.
 */
#include "console/marvane.h"

#include "calibration/autoctbl.h"
#include "calibration/ctblch.h"
#include "calibration/genffctbl.h"
#include "calibration/tablecfg.h"
#include "calibration/tankcfg.h"
#include "console/calsow1.h"
#include "console/consolesession.h"
#include "console/fscanlrm.h"
#include "console/logform.h"
#include "console/maincfg.h"
#include "console/mdicf.h"
#include "console/probebussession.h"
#include "console/probecfg.h"
#include "console/progresft.h"
#include "platform/appsetup.h"

const char* const MarvaneTitle = "Vantrel control";

const ProgramIdentity Marvane{"marvane",
                              "org.tankcfg.Marvane",
                              "Marvane",
                              "Marvane sets up a fuel-tank level console: its tanks, probes, leak read "
                              "modules and calibration tables.",
                              {"data", "log"}};

MarvaneProgram::MarvaneProgram()
    : session_(std::make_unique<ConsoleSession>()), probeSession_(std::make_unique<ProbeBusSession>()) {
    ConsoleSession& s = *session_;
    ProbeBusSession& bus = *probeSession_;
    MarvaneForms& f = forms_;
    f.MainConfig = make<TMainConfig>(s, bus);
    f.tankconfig = make<Ttankconfig>(s);
    f.probeconfig = make<Tprobeconfig>(bus);
    f.CalibrationTable = make<TCalibrationTable>(s);
    f.CalSoW = make<TCalSoW>(bus);
    f.logForm1 = make<TlogForm1>();
    f.AutoCalTbl = make<TAutoCalTbl>();
    f.CalTChart = make<TCalTChart>();
    f.GenffrCt = make<TGenffrCt>(s);
    f.ScanfLrm = make<TScanfLrm>(bus);
    f.mdicfg = make<Tmdicfg>(s);
    f.progresf = make<Tprogresf>(s);
    // Runs only after every make() call, so each window passed in already exists.
    f.MainConfig->AttachWindows(f.tankconfig, f.probeconfig, f.CalSoW, f.logForm1, f.ScanfLrm, f.mdicfg);
    f.tankconfig->AttachWindows(f.CalibrationTable);
    f.CalibrationTable->AttachWindows(f.AutoCalTbl, f.CalTChart, f.GenffrCt);
}

MarvaneProgram::~MarvaneProgram() {
    // The last created goes first; the main window, which opens the others, last; then the
    // sessions they all work on.
    forms_ = {};
    while (!windows_.empty()) windows_.pop_back();
    // The sessions go last because the windows were built on references to them.
    probeSession_.reset();
    session_.reset();
}
