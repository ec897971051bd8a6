// Every command id of the program: the menus, accelerators, toolbars and the commands the editor view handles.
// They live in the bottom layer because the build driver and the image tools run commands by id too, and must not
// reach up into the window code for them.
#pragma once

// The main window's commands.
enum : int {
    // The framework's commands.
    kCmdFileNew = 57600,
    kCmdFileOpen = 57601,
    kCmdFileClose = 57602,
    kCmdFileSave = 57603,
    kCmdFileSaveAs = 57604,
    kCmdFilePrintSetup = 57606,
    kCmdFilePrint = 57607,
    kCmdFileMru1 = 57616,  // to 57627: the recent files
    kCmdFileMruLast = 57627,
    kCmdAppAbout = 57664,
    kCmdAppExit = 57665,
    kCmdNextPane = 57680,
    kCmdPrevPane = 57681,

    // View: the docking bars (id - 380 is the bar's number) and the toolbars (id - 1510).
    kCmdViewWorkspace = 380,
    kCmdViewOutput = 382,
    kCmdViewWatch = 383,
    kCmdViewVariables = 384,
    kCmdViewRegisters = 385,
    kCmdViewMemory = 386,
    kCmdViewCallStack = 387,
    kCmdViewDisassembly = 388,
    kCmdViewBarLast = 389,
    kCmdToolBarFirst = 1510,
    kCmdToolBarEdit = 1511,
    kCmdToolBarStandard = 1512,
    kCmdToolBarDebug = 1514,
    kCmdToolBarBuild = 1516,
    kCmdToolBarLast = 1519,
    // The context menus of the docked views: the bar between docked and floating, and the bar hidden.
    kCmdBarDockingView = 32901,
    kCmdBarHide = 32902,
    // The Memory bar's pages, the binary dump documents and the Disassembly bar's view.
    kCmdMemUseHorzScroll = 32917,
    kCmdDumpTextFormat = 32921,
    kCmdDumpByteFormat = 32922,
    kCmdDumpShortFormat = 32923,
    kCmdDumpLongFormat = 32924,
    kCmdDisCodeWords = 32925,
    kCmdDisGoToSource = 32926,
    kCmdDisShowNextStatement = 32927,
    // The assembly source view's own commands (its right-button menu).
    kCmdAsmBinaryView = 32920,    // "Display the text format to binary."
    kCmdAsmProperties = 32981,
    kCmdAsmGoToDefinition = 33009,
    kCmdAsmAddToWatch = 33010,
    kCmdAsmGenerateCode = 33014,
    // The Edit menu's commands (clear to redo), which these views keep disabled.
    kCmdEditRangeFirst = 57632,
    kCmdEditRangeLast = 57644,

    // Run control.
    kCmdDebugReset = 32776,
    kCmdDebugStepInto = 32777,
    kCmdDebugStepOver = 32778,
    kCmdDebugRunToCursor = 32779,
    kCmdDebugGo = 32780,
    kCmdDebugStepOut = 32781,
    kCmdDebugBreak = 32782,
    kCmdDebugGoOrBreak = 32784,
    kCmdDebugShowNext = 32785,
    kCmdDebugToggleBreakpoint = 32787,
    kCmdDebugBreakpoints = 32788,
    kCmdDebugPcToCursor = 32790,
    kCmdDebugAnimateInto = 32864,
    kCmdDebugAnimateOver = 32865,
    kCmdDebugStopDebugging = 32939,
    kCmdDebugRemoveAllBreakpoints = 32931,
    kCmdDebugRegisterBreak = 32986,
    kCmdLcd = 32851,
    kCmdLcdDisable = 33039,
    kCmdLcdRefreshPeriodic = 33042,
    kCmdLcdRefreshAtStop = 33043,
    kCmdDebugResetOption = 32871,  // the Reset Option dialog (on no menu)
    kCmdTracePrevSingle = 32802,
    kCmdTracePrev = 32803,
    kCmdTraceNext = 32804,

    // Output panes and windows.
    kCmdPrevError = 32800,
    kCmdNextError = 32801,
    kCmdWindowsDialog = 32868,
    kCmdNextWindow = 32869,

    // Tools.
    kCmdOutputSil = 32792,
    kCmdFillRam = 32808,
    kCmdDownload = 32825,
    kCmdLcdEdit = 32852,
    kCmdSearchLabel = 32930,
    kCmdBmpEdit = 32933,
    kCmdEvClock = 32934,
    kCmdSwiftWriter = 32982,
    kCmdDualCpu0 = 33047,
    kCmdDualCpu1 = 33048,
    kCmdZk400Writer = 33056,
    kCmdFormGenerator = 33063,
    kCmdCheckLiveUpdate = 33064,
    // The user tools of section [HOTKEY] (on no menu): edit key F<n> at kCmdHotKeyEdit + n, run it at
    // kCmdHotKeyRun + n.
    kCmdHotKeyEdit = 32853,
    kCmdHotKeyRun = 32856,
    kHotKeyCount = 3,

    // Settings.
    kCmdSwBreakDisable = 32945,
    kCmdSwBreakDetect = 32946,
    kCmdSwBreakBypass = 32947,
    kCmdEvPowerOff = 32953,
    kCmdEvPower33 = 32954,
    kCmdEvPower50 = 32955,
    kCmdAddPrintPort = 32980,
    kCmdOptimizeOff = 32984,
    kCmdOptimizeOn = 32985,

    // Recent projects.
    kCmdRecentProject1 = 32890,  // to 32893 on the menu; 32890-32897 handled
    kCmdRecentProjectLast = 32897,
};

// The build menu.
enum : int {
    kCmdBuildCompileActive = 32770,  // "Assembly the active document\nAssembly"
    kCmdBuildReassembleAll = 32771,  // "ReAssemblys the entire project, ingoring dependencies"
    kCmdBuildAssembly = 32772,       // "Assembly and generate .BIN\nAssembly (F7)"
    kCmdBuildProject = 32773,        // "Builds the project"
    kCmdBuildRebuildAll = 32774,     // "Rebuilds the entire project, ingoring the independencies\nRebuild All"
    kCmdBuildListing = 32795,        // "Generate the .LST file"
    kCmdBuild = 32983,               // "Builds the project\nBuild (F7)"
    kCmdStopBuild = 32679,           // a button of the Build toolbar; nothing handles it
};

// The project commands.
enum : int {
    kCmdOpenProject = 32987,
    kCmdNewProject = 32978,
    kCmdCloseProject = 32979,
};

// The image tools of the Tools menu.
enum : int {
    kCmdOutputHex = 32791,        // "translate .QL3/.BIN to .HEX file"
    kCmdOutputMap = 32793,        // .MAP of the last build
    kCmdOutputRom = 32794,        // word .ROM dump
    kCmdReport = 32796,           // "translate .QL3/.BIN to .RPT file\nReport"
    kCmdOutputEprom = 32797,      // "Generate the .EPM file"
    kCmdOutputTst = 32799,        // "translate .QL3 fot test (include test pattern)"
    kCmdSplit = 32813,            // "Split .BIN file"
    kCmdChipInformation = 32836,  // "The H/W information of chips"
    kCmdOpenShort = 33036,        // "Open Short"
    kCmdByteRom = 33046,          // byte .ROM dump
};

// Command ids the view handles.
enum : int {
    kEditCmdCopy = 57634, kEditCmdCut = 57635, kEditCmdPaste = 57637, kEditCmdUndo = 57643, kEditCmdRedo = 57644,
    kEditCmdSelectAll = 57642, kEditCmdFind = 57636, kEditCmdReplace = 57641,
    kEditCmdPrevBookmark = 310, kEditCmdNextBookmark = 311, kEditCmdClearBookmarks = 312,
    kEditCmdToggleBookmark = 313, kEditCmdFindInFiles = 314, kEditCmdNextWindow = kCmdNextWindow,
};
