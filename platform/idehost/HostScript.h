// The command script that drives the host: one command a line, for the
// end-to-end tests and the README's main job.
//
//     # a comment; blank lines are skipped
//     project examples/Sketchpad.bpr   open a project (closing the open one)
//     open MainForm.h                  open a file and put it on view
//     show MainForm.cpp                put an open file on view
//     close [FILE]                     close a file (default: the one on view)
//     save [FILE]                      save a file (default: the one on view)
//     saveas NEWFILE                   save the file on view under a new name
//     saveproject | closeproject
//     saveprojectas NEWFILE            save the project under a new name
//     readonly [FILE]                  put an open file's buffer (default: the
//                                      one on view) in the read-only mode: no
//                                      typing, and the IDE gives no writer
//     add FILE | remove FILE           the project's units
//     cursor LINE COLUMN               move the cursor of the file on view
//     type TEXT                        type the rest of the line (\n Return,
//                                      \t Tab, \\ a backslash)
//     key KEY                          one key with modifiers: "Ctrl+Z",
//                                      "Return", "Shift+End", "F11"
//     undo                             undo the newest edit of the file on view
//     menu NAME                        choose a menu item by component name
//                                      (or caption without "&")
//     newwindow                        open another edit window
//     answer CAPTION BUTTON            the next dialog with that caption ("*":
//                                      any) is answered with OK, Cancel, Yes,
//                                      No, Abort, Retry, Ignore or All
//     form "CAPTION" STEP...           the next modal form with that caption
//                                      gets the steps of an answer file's
//                                      form line (vcl/AnswerFile.h)
//     answerfile CAPTION FILE          the next file dialog picks FILE
//     wait [MS]                        run the queue (MS milliseconds more on
//                                      the clock), then until idle, no
//                                      thread above idle priority is live
//                                      (an idle-priority meter may stay)
//                                      and no call waits for
//                                      the main thread (background parse
//                                      runs done; fails with "parse runs did
//                                      not finish" after a real-time
//                                      watchdog)
//     picture WINDOW FILE.png          WINDOW: screen, main, editor, splash,
//                                      or a form's name, caption or class
//     dump WINDOW FILE.txt [ids]       the window's controls as text
//                                      (vcl/ControlDump.h; "ids": each tree
//                                      node with its serial, to tell a node
//                                      kept from a new one); WINDOW as for
//                                      picture, "screen": every visible form;
//                                      "editor" ends in the line
//                                      view "FILE" cursor LINE,COLUMN top LINE
//     click WINDOW TARGET [MODIFIERS]  a left click as a user gives it;
//     dblclick WINDOW TARGET [MODS]    dblclick two, rightclick the right
//     rightclick WINDOW TARGET [MODS]  button (an unanswered popup menu it
//                                      opens is dismissed). TARGET: a
//                                      control's name; NAME:/root/child/...
//                                      the label of a tree node by its
//                                      captions (collapsed parents are
//                                      expanded by their buttons), or of a
//                                      list box the line of that whole text
//                                      (NAME:/TEXT, scrolled into view), or
//                                      of a list view the row by its caption
//                                      (NAME:/caption); dockbutton
//                                      the dock button in a floating
//                                      dockable form's caption; panel:N
//                                      button N of the title bar of the
//                                      docking panel the form sits in.
//                                      MODIFIERS: "Ctrl", "Shift+Alt", ...
//                                      held around the click. An unquoted
//                                      TARGET may hold blanks (runs of
//                                      blanks count as one)
//     keyto WINDOW KEY                 a key (as for key) to the window's
//                                      focused control
//     formmenu WINDOW ITEM             choose an item of a (non-modal)
//                                      form's own menu bar by component
//                                      name or caption without "&"; WINDOW
//                                      as for picture
//     popup WINDOW TARGET FILE [ITEM]  a right click on TARGET (as for
//                                      click; a speed button gets the left
//                                      click that opens its menu); the
//                                      popup menu that opens is
//                                      written to FILE, one line per item
//                                      depth first: depth (0 for the top
//                                      items), name ("-" for none), caption
//                                      in quotes, "enabled" or "disabled",
//                                      "visible" or "hidden", "checked" or
//                                      "unchecked", "default" or "-"; then
//                                      ITEM (a name or caption without "&")
//                                      is chosen, else the menu is dismissed.
//                                      No menu, no such item or one disabled
//                                      or hidden fails the line
//     clipboard FILE                   the clipboard's text, as it is, to FILE
//     menudump FILE                    the main menu as text, one line per
//                                      item depth first: depth (0 for the
//                                      menu bar's items), name ("-" for
//                                      none), caption in quotes, "enabled"
//                                      or "disabled", "visible" or
//                                      "hidden", the shortcut's text in
//                                      quotes ("" for none)
//     quit                             stop here
//
// Words are separated by blanks; a word with blanks goes in double quotes
// (\" for a quote inside). Relative file names are relative to the script's
// folder, those of pictures and dumps to the current folder. The whole script is read first: a bad line stops it before
// anything runs. Dialog answers are registered in order before the host
// starts, so an expert may show a dialog while it loads; they go the way of
// answer files (vcl/AnswerFile.h), and the program also loads the file that
// MIRVANE_ANSWERS names; each message dialog an answer closes is reported
// as `message <type> "<caption>": <text>` (vcl/AnswerFile.h). A command that
// fails at run time stops the script; either way the report names the line
// and the reason ("script.txt:4: cannot open file x.cpp").
// A dialog the script has no answer for is closed by whoever catches its
// failure and the run goes on, but the program then exits 1 ("N dialog(s)
// were not answered"); an answer's step that does not fit its window (a
// click on a grey button) cancels that window and the run goes on, but the
// program exits 1 too ("N dialog answer(s) could not be carried out").
// A click's target must show and be enabled (with its parents); a target
// partly out of view is clicked on what shows of it, and a tree node's
// label that starts past the pane's right edge is scrolled into view
// first.
#pragma once

#include <string>
#include <vector>

#include "idehost/IdeHost.h"

namespace mirvane::idehost {

struct ScriptCommand {
    int Line = 0;
    std::string Verb;
    std::vector<std::string> Args;
    std::string Rest;  // the text after the verb and one blank (type)
};

// False with Error = "<line>: <reason>" for the first bad line.
bool ParseScript(const std::string& Text, std::vector<ScriptCommand>& Commands, std::string& Error);

class ScriptRunner {
public:
    ScriptRunner(TIdeHost& Host, std::string BaseFolder) : FHost(Host), FBase(std::move(BaseFolder)) {}

    // Registers the answer commands' answers (before the host starts).
    void RegisterAnswers(const std::vector<ScriptCommand>& Commands);
    // Runs the other commands; False with Error = "<line>: <reason>" when one
    // fails. Quit ends the run with True.
    bool Run(const std::vector<ScriptCommand>& Commands, std::string& Error);

    std::string Resolve(const std::string& FileName) const;
    // Seconds of real time wait grants the threads.
    void SetRunWatchdog(int Seconds) { FRunWatchdogSeconds = Seconds; }

private:
    // Until no platform thread is live and the synchronise queue is empty;
    // false when the watchdog ran out first.
    bool WaitForRuns();
    bool Execute(const ScriptCommand& Command, std::string& Reason, bool& Quit);

    TIdeHost& FHost;
    std::string FBase;
    int FRunWatchdogSeconds = 120;
};

// The window a script names: main, editor, splash, or a form's name,
// caption or class; null when there is none.
TCustomForm* ScriptWindow(TIdeHost& Host, const std::string& Name);
// The menudump text of a main menu ("" for none).
std::string DumpMainMenu(TMainMenu* Menu);
// Text in double quotes, a quote or backslash in it escaped by a backslash.
std::string QuotedWord(const std::string& Text);
// A key as the key command takes it ("Ctrl+Z", "Return"); 0 when unknown.
TShortCut ScriptKey(const std::string& Text);

// The window verbs (HostScriptGui.cpp). Check: false with Reason for words
// that cannot make the verb's arguments. Run: false with Reason when the
// window or target is not there.
bool CheckWindowVerb(const std::string& Verb, const std::vector<std::string>& Args, std::string& Reason);
bool RunWindowVerb(TIdeHost& Host, const std::string& Verb, const std::vector<std::string>& Args,
                   std::string& Reason);

// A screen picture: every visible top-level window over the desktop.
bool SaveScreenPicture(const std::string& Path);
// A top-level window's picture, frame included.
bool SaveWindowPicture(HWND Window, const std::string& Path);

// The script's bytes; false with Reason when it cannot be read, or is a
// folder or anything else than a regular file.
bool ReadScriptFile(const std::string& Path, std::string& Text, std::string& Reason);

// The idehost program: reads, starts the host, runs, shuts down. Answers
// the exit code (0 done, 1 the script failed, 2 it could not be read).
int RunScriptFile(const std::string& Path, const HostOptions& Options);

}  // namespace mirvane::idehost
