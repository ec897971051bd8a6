// The build commands of the main frame, the out-of-date check before a build, the project build (each source of
// the project's LINK list assembled into its module file <source folder>/OBJ/<name>.LIB unless that file is still
// good, then one link of all modules in LINK order), the step after every build, and the assembly status window
// as a model that the shell's dialog shows.
//
// Everything here runs on the user-interface thread, inline, from the command to the after-build step.
#pragma once

#include <cstdint>
#include <string>

#include "platform/command_ids.h"

// ---- the project-build request ------------------------------------------------------------------------------------
extern int g_ProjectBuildRebuildAll;  // assemble every item whatever its module file says
extern int g_ProjectBuildAsk;         // the request's out-of-date-question flag (also: the link writes the outputs)
extern int g_ProjectBuildFollowUp;    // handed to the after-build step
// The user answered Cancel to the out-of-date question of the last check.
extern int g_BuildCancelAnswer;

// Services of parts built elsewhere that the Build command uses. Each may be left null; its step is then skipped.
struct BuildCommandHooks {
    // The USB emulator link: one byte into the outgoing packet, and the packet sent.
    void (*iceUsbPutByte)(uint8_t byte) = nullptr;
    void (*iceUsbFlushPacket)() = nullptr;
};
extern BuildCommandHooks g_BuildCommandHooks;


// Runs a build command; false when the id is not one of them.
bool BuildRunCommand(int id);
// The update of Rebuild All: enabled while a project is open and the target is idle.
bool BuildCommandEnabled(int id);

// Assembly (F7): the source build, then the sources queued by `.REASSEMBLY`, each after the one before it
// succeeded; a source already built in this chain is not built again. Then the LCD display off.
void BuildCmdAssembly();
// Build (F7): the USB emulator told, a fresh green-mode list asked for, then the project build with a project
// open, else Assembly; `g_HighRamBitSeen` cleared.
void BuildCmdBuild();

// ---- the out-of-date check ----------------------------------------------------------------------------------------
// Before every build: saves the edited documents (or asks whether to, while a debug session runs) and decides.
// 1 when no build follows, 0 when the build goes on. selector 1 forces the build.
int BuildCheckOutOfDate(int selector);
// Saves every modified document, into the BACKUP folder beside the target first under the BACKUP setting.
void BuildSaveAllDocuments();

// ---- the project build --------------------------------------------------------------------------------------------
// Starts a project build of every item (item empty) or of one item only. With no source in the project shows
// "No files at source code" and builds nothing.
void BuildStartProjectBuild(int rebuildAll, int ask, int followUp, const std::string& item);
// The stored request: the project build (repeated when the chip asks for it), then the after-build step.
void BuildRunProjectRequest(const std::string& item);
// The project build itself: every item assembled into its module file or its module file reused, then the link.
void BuildProjectTargets(const std::string& item);
// The module file of a project item: <item folder>/OBJ/<item name>.LIB.
std::string BuildModulePath(const std::string& item);
// True when the module file of an item can be used as it is: its header, folder and file-name records read back,
// every file it was made from is older than it, its chip record is there and its marker fits the item's place
// (the first item's chip becomes the project chip).
bool BuildModuleIsCurrent(const std::string& module, bool firstItem);

// ---- after every build --------------------------------------------------------------------------------------------
void BuildOnBuildFinished(int selector, int followUp);
// Resets the Build pane's locations and counters, clears it and brings it to the front.
void BuildClearBuildPane();

// ---- the assembly status window -----------------------------------------------------------------------------------
// A small modeless window: the file and the line being assembled and, at the end, the error and warning counts.
// The model below is its whole state; the shell's dialog paints it whenever it is told to.
constexpr int kStatusTemplateId = 266;
constexpr int kStatusFieldFile = 1289;
constexpr int kStatusFieldLine = 1290;
constexpr int kStatusFieldErrors = 1291;
constexpr int kStatusFieldWarnings = 1292;
constexpr int kStatusButtonId = 1;
constexpr const char* kStatusTemplateCaption = "Quelt Assembly Developer Studio";
constexpr const char* kStatusCaptionFormat = "%s Assembly Developer Studio";
constexpr const char* kStatusLabelFile = "File :";
constexpr const char* kStatusLabelLine = "Line :";
constexpr const char* kStatusLabelWarnings = "Waring :";
constexpr const char* kStatusLabelErrors = "Error :";
constexpr const char* kStatusButtonText = "Ok";

struct BuildStatusWindowModel {
    bool created = false;
    bool visible = false;
    bool shown = false;  // marked when shown for a target, so that its fields are cleared only once
    std::string caption = kStatusTemplateCaption;
    std::string file;
    uint32_t line = 0;
    int errors = 0;
    int warnings = 0;
    std::string buttonText;
};
extern BuildStatusWindowModel g_BuildStatusWindow;

// The dialog that shows the model: Repaint shows or hides itself by `visible` and paints the fields, at once.
class BuildStatusWindowView {
public:
    virtual ~BuildStatusWindowView() = default;
    virtual void Repaint(const BuildStatusWindowModel& model) = 0;
};
// Installs the view (nullptr: none) and returns the one before.
BuildStatusWindowView* BuildSetStatusWindowView(BuildStatusWindowView* view);

// At start-up: the window made (hidden) and, with a title, captioned "%s Assembly Developer Studio". It also
// starts following the file and line that the assembly pass reaches.
void BuildCreateStatusWindow(const char* title);
// At the start of every target: "Ok" on the button; when not shown yet, shown with the file empty and the
// numbers 0.
void BuildShowStatusWindow();
void BuildStatusSetFile(const char* path);
void BuildStatusSetLine(uint32_t line);
void BuildStatusShowCounts(int errors, int warnings);
void BuildHideStatusWindow();
// The button, and closing the window, only hide it.
void BuildStatusWindowButton();
