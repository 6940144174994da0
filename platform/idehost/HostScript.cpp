#include "idehost/HostScript.h"
#include "vcl/Forms.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "idehost/HostForms.h"
#include "vcl/AnswerFile.h"
#include "vcl/Clipbrd.h"
#include "vcl/ControlDump.h"
#include "vcl/Dialogs.h"
#include "vcl/FileDialogs.h"
#include "vcl/SysUtils.h"
#include "vcl/Threads.h"
#include "win/Clock.h"
#include "win/Gdi.h"
#include "win/Kernel.h"
#include "win/SyncQueue.h"
#include "win/Paths.h"
#include "win/Window.h"

namespace mirvane::idehost {

namespace {

struct VerbInfo {
    int MinArgs;
    int MaxArgs;  // -1: the rest of the line
};

const std::map<std::string, VerbInfo>& Verbs() {
    static const std::map<std::string, VerbInfo> verbs = {
        {"project", {1, 1}},    {"open", {1, 1}},        {"show", {1, 1}},     {"close", {0, 1}},
        {"save", {0, 1}},       {"saveas", {1, 1}},      {"saveproject", {0, 0}}, {"closeproject", {0, 0}},
        {"saveprojectas", {1, 1}}, {"readonly", {0, 1}},
        {"add", {1, 1}},        {"remove", {1, 1}},      {"cursor", {2, 2}},   {"type", {1, -1}},
        {"key", {1, 1}},        {"undo", {0, 0}},        {"menu", {1, 1}},     {"newwindow", {0, 0}},
        {"answer", {2, 2}},     {"answerfile", {2, 2}},  {"form", {1, -1}},  {"wait", {0, 1}},     {"picture", {2, 2}},
        {"dump", {2, 3}},       {"menudump", {1, 1}},    {"quit", {0, 0}},
        {"click", {2, 64}},     {"dblclick", {2, 64}},   {"rightclick", {2, 64}}, {"keyto", {2, 2}},
        {"formmenu", {2, 2}},   {"popup", {3, 4}},      {"clipboard", {1, 1}},
    };
    return verbs;
}

const std::map<std::string, TMsgDlgBtn>& Buttons() {
    static const std::map<std::string, TMsgDlgBtn> buttons = {
        {"OK", mbOK},       {"CANCEL", mbCancel}, {"YES", mbYes},       {"NO", mbNo},
        {"ABORT", mbAbort}, {"RETRY", mbRetry},   {"IGNORE", mbIgnore}, {"ALL", mbAll},
    };
    return buttons;
}

// Splits into words; false with Reason for an open quote.
bool SplitWords(const std::string& Line, std::vector<std::string>& Words, std::string& Reason) {
    size_t i = 0, n = Line.size();
    while (i < n) {
        while (i < n && (Line[i] == ' ' || Line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string word;
        if (Line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (Line[i] == '\\' && i + 1 < n && (Line[i + 1] == '"' || Line[i + 1] == '\\')) {
                    word += Line[i + 1];
                    i += 2;
                } else if (Line[i] == '"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    word += Line[i++];
                }
            }
            if (!closed) {
                Reason = "a quote is not closed";
                return false;
            }
        } else {
            while (i < n && Line[i] != ' ' && Line[i] != '\t') word += Line[i++];
        }
        Words.push_back(word);
    }
    return true;
}

std::string Unescape(const std::string& Text) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\\' && i + 1 < Text.size()) {
            char c = Text[++i];
            if (c == 'n') out += '\n';
            else if (c == 't') out += '\t';
            else out += c;
        } else {
            out += Text[i];
        }
    }
    return out;
}

bool ParseInt(const std::string& S, int& Value) {
    if (S.empty()) return false;
    size_t i = S[0] == '-' ? 1 : 0;
    if (i == S.size()) return false;
    long long v = 0;
    for (; i < S.size(); ++i) {
        if (S[i] < '0' || S[i] > '9') return false;
        v = v * 10 + (S[i] - '0');
        if (v > 0x7FFFFFFF) return false;
    }
    Value = static_cast<int>(S[0] == '-' ? -v : v);
    return true;
}

TShortCut KeyOf(const std::string& Text) { return mirvane::KeyFromText(Text); }

// The window a dump names, as pictures name them; "screen" is every visible
// form. Empty when there is none.
std::vector<TCustomForm*> DumpTargets(TIdeHost& Host, const std::string& Target) {
    std::vector<TCustomForm*> forms;
    if (SameText(Target, "screen")) {
        for (int i = 0; i < Screen->CustomFormCount(); ++i)
            if (Screen->CustomForms(i)->Visible()) forms.push_back(Screen->CustomForms(i));
        return forms;
    }
    if (TCustomForm* form = ScriptWindow(Host, Target)) forms.push_back(form);
    return forms;
}

// The file on view with its cursor and top line, as "dump editor" ends.
std::string EditorViewLine(TIdeHost& Host) {
    const std::string file = Host.FileOnView();
    std::shared_ptr<EditBuffer> buffer = file.empty() ? nullptr : Host.Buffer(file);
    if (!buffer) return "view none\n";
    return Format("view \"%s\" cursor %d,%d top %d\n", file, buffer->Cursor().Line, buffer->Cursor().Col,
                  buffer->Top().Line);
}

}  // namespace

TCustomForm* ScriptWindow(TIdeHost& Host, const std::string& Name) {
    if (SameText(Name, "main")) return Host.MainForm();
    if (SameText(Name, "editor")) return Host.ActiveEditWindow();
    if (SameText(Name, "splash")) return Host.SplashForm();
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (SameText(f->Name(), Name) || f->Caption() == Name || SameText(f->ClassName(), Name)) return f;
    }
    return nullptr;
}

TShortCut ScriptKey(const std::string& Text) { return KeyOf(Text); }

bool ParseScript(const std::string& Text, std::vector<ScriptCommand>& Commands, std::string& Error) {
    Commands.clear();
    // Lines end in CR LF, LF or CR.
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    for (size_t n = 0; n < lines.size(); ++n) {
        int number = static_cast<int>(n + 1);
        std::string l = lines[n];
        std::string trimmed = Trim(l);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        size_t start = l.find_first_not_of(" \t");
        size_t verbEnd = l.find_first_of(" \t", start);
        ScriptCommand cmd;
        cmd.Line = number;
        cmd.Verb = LowerCase(l.substr(start, verbEnd == std::string::npos ? std::string::npos : verbEnd - start));
        auto verb = Verbs().find(cmd.Verb);
        if (verb == Verbs().end()) {
            Error = Format("%d: unknown command \"%s\"", number, cmd.Verb.c_str());
            return false;
        }
        if (verbEnd != std::string::npos) cmd.Rest = l.substr(verbEnd + 1);
        if (verb->second.MaxArgs < 0) {
            if (cmd.Rest.empty()) {
                Error = Format("%d: %s needs a text", number, cmd.Verb.c_str());
                return false;
            }
            cmd.Args.push_back(Unescape(cmd.Rest));
        } else {
            std::string reason;
            if (!SplitWords(cmd.Rest, cmd.Args, reason)) {
                Error = Format("%d: %s", number, reason.c_str());
                return false;
            }
            int count = static_cast<int>(cmd.Args.size());
            if (count < verb->second.MinArgs || count > verb->second.MaxArgs) {
                Error = verb->second.MinArgs == verb->second.MaxArgs
                            ? Format("%d: %s takes %d argument(s), not %d", number, cmd.Verb.c_str(),
                                     verb->second.MinArgs, count)
                            : Format("%d: %s takes %d to %d arguments, not %d", number, cmd.Verb.c_str(),
                                     verb->second.MinArgs, verb->second.MaxArgs, count);
                return false;
            }
        }
        int value = 0;
        // A view's column is 16 bits wide, its line 32.
        if (cmd.Verb == "cursor" && (!ParseInt(cmd.Args[0], value) || value < 1)) {
            Error = Format("%d: cursor needs a line from 1 to %d, not \"%s\"", number, 0x7FFFFFFF, cmd.Args[0].c_str());
            return false;
        }
        if (cmd.Verb == "cursor" && (!ParseInt(cmd.Args[1], value) || value < 1 || value > 0x7FFF)) {
            Error = Format("%d: cursor needs a column from 1 to %d, not \"%s\"", number, 0x7FFF, cmd.Args[1].c_str());
            return false;
        }
        if (cmd.Verb == "dump" && cmd.Args.size() == 3 && cmd.Args[2] != "ids") {
            Error = Format("%d: dump takes \"ids\" after the file, not \"%s\"", number, cmd.Args[2].c_str());
            return false;
        }
        if (cmd.Verb == "wait" && !cmd.Args.empty() && (!ParseInt(cmd.Args[0], value) || value < 0)) {
            Error = Format("%d: wait needs milliseconds", number);
            return false;
        }
        if (cmd.Verb == "key" && KeyOf(cmd.Args[0]) == 0) {
            Error = Format("%d: unknown key \"%s\"", number, cmd.Args[0].c_str());
            return false;
        }
        std::string verbReason;
        if (!CheckWindowVerb(cmd.Verb, cmd.Args, verbReason)) {
            Error = Format("%d: %s", number, verbReason.c_str());
            return false;
        }
        if (cmd.Verb == "answer" && !Buttons().count(UpperCase(cmd.Args[1]))) {
            Error = Format("%d: unknown button \"%s\"", number, cmd.Args[1].c_str());
            return false;
        }
        if (cmd.Verb == "form") {
            // The answer files' own form line.
            std::vector<mirvane::AnswerEntry> entries;
            std::string reason;
            if (!mirvane::ParseAnswers("form " + cmd.Rest, entries, reason)) {
                if (reason.rfind("line 1: ", 0) == 0) reason = reason.substr(8);
                Error = Format("%d: %s", number, reason.c_str());
                return false;
            }
        }
        Commands.push_back(std::move(cmd));
    }
    return true;
}

std::string ScriptRunner::Resolve(const std::string& FileName) const {
    if (FileName.empty() || FileName[0] == '/' || HasDriveLetter(FileName) || FBase.empty()) return FileName;
    return IncludeTrailingBackslash(FBase) + FileName;
}

void ScriptRunner::RegisterAnswers(const std::vector<ScriptCommand>& Commands) {
    // The dialogs the answers close are listed with the host's reports.
    std::weak_ptr<TIdeHost*> link = FHost.Link();
    mirvane::SetAnswerReportHook([link](const std::string& Line) {
        if (auto host = link.lock())
            if (*host) (*host)->Report(Line);
    });
    for (const ScriptCommand& cmd : Commands) {
        std::string caption = cmd.Args.size() > 0 && cmd.Args[0] != "*" ? cmd.Args[0] : std::string();
        // Dialog answers go the answer files' way, in the script's order.
        if (cmd.Verb == "answer") {
            mirvane::AnswerEntry entry;
            entry.IsMessage = true;
            entry.Caption = caption;
            entry.Button = cmd.Args[1];
            entry.Line = cmd.Line;
            mirvane::RegisterAnswers({entry});
        } else if (cmd.Verb == "form") {
            std::vector<mirvane::AnswerEntry> entries;
            std::string reason;
            if (mirvane::ParseAnswers("form " + cmd.Rest, entries, reason)) {
                for (auto& e : entries) e.Line = cmd.Line;
                mirvane::RegisterAnswers(entries);
            }
        } else if (cmd.Verb == "answerfile") {
            std::string file = Resolve(cmd.Args[1]);
            mirvane::AddFileDialogAnswer(caption, [file](TOpenDialog*) { return std::vector<std::string>{file}; });
        }
    }
}

bool ScriptRunner::Run(const std::vector<ScriptCommand>& Commands, std::string& Error) {
    for (const ScriptCommand& cmd : Commands) {
        if (cmd.Verb == "answer" || cmd.Verb == "answerfile" || cmd.Verb == "form") continue;
        std::string reason;
        bool quit = false;
        bool ok = false;
        try {
            ok = Execute(cmd, reason, quit);
        } catch (Exception& e) {
            reason = e.Message();
        } catch (std::exception& e) {
            reason = e.what();
        }
        if (!ok) {
            Error = Format("%d: %s", cmd.Line, reason.c_str());
            return false;
        }
        if (quit) break;
    }
    return true;
}

bool ScriptRunner::Execute(const ScriptCommand& C, std::string& Reason, bool& Quit) {
    const std::string& v = C.Verb;
    auto arg = [&](size_t i) { return i < C.Args.size() ? C.Args[i] : std::string(); };
    auto fileOr = [&](size_t i) { return C.Args.size() > i ? Resolve(C.Args[i]) : FHost.FileOnView(); };
    auto fail = [&](const std::string& R) {
        Reason = R;
        return false;
    };
    if (v == "project") {
        return FHost.OpenProject(Resolve(arg(0))) || fail("cannot open project " + arg(0));
    } else if (v == "open") {
        return FHost.OpenFile(Resolve(arg(0))) || fail("cannot open file " + arg(0));
    } else if (v == "show") {
        return FHost.ShowFile(Resolve(arg(0))) || fail(arg(0) + " is not open");
    } else if (v == "close") {
        std::string f = fileOr(0);
        if (!FHost.IsFileOpen(f)) return fail("no file to close");
        return FHost.CloseFile(f) || fail("the file stayed open");
    } else if (v == "save") {
        std::string f = fileOr(0);
        return FHost.SaveFile(f) || fail("cannot save " + (f.empty() ? std::string("(no file)") : f));
    } else if (v == "saveas") {
        std::string f = FHost.FileOnView();
        return FHost.SaveFileAs(f, Resolve(arg(0))) || fail("cannot save as " + arg(0));
    } else if (v == "saveproject") {
        return FHost.SaveProject() || fail("cannot save the project");
    } else if (v == "readonly") {
        auto buffer = FHost.Buffer(fileOr(0));
        if (!buffer) return fail("no open file " + (C.Args.empty() ? std::string("on view") : arg(0)));
        buffer->SetReadOnly(true);
        return true;
    } else if (v == "saveprojectas") {
        return FHost.SaveProjectAs(Resolve(arg(0))) || fail("cannot save the project as " + arg(0));
    } else if (v == "closeproject") {
        return FHost.CloseProject() || fail("no project was closed");
    } else if (v == "add") {
        return FHost.AddToProject(Resolve(arg(0))) || fail("cannot add " + arg(0) + " to the project");
    } else if (v == "remove") {
        return FHost.RemoveFromProject(Resolve(arg(0))) || fail("cannot remove " + arg(0) + " from the project");
    } else if (v == "cursor") {
        int line = 0, col = 0;
        ParseInt(arg(0), line);
        ParseInt(arg(1), col);
        return FHost.SetCursor(TEditPos{static_cast<int16_t>(col), line}) || fail("no file on view");
    } else if (v == "type") {
        if (FHost.FileOnView().empty()) return fail("no file on view");
        FHost.TypeText(arg(0));
        return true;
    } else if (v == "key") {
        WORD key = 0;
        TShiftState shift;
        ShortCutToKey(KeyOf(arg(0)), key, shift);
        FHost.PressKey(key, shift);
        return true;
    } else if (v == "undo") {
        return FHost.Undo(FHost.FileOnView()) || fail("nothing to undo");
    } else if (v == "menu") {
        if (!FHost.FindMenuItem(arg(0))) return fail("no menu item " + arg(0));
        return FHost.RunMenuItem(arg(0)) || fail("menu item " + arg(0) + " is disabled or hidden");
    } else if (v == "newwindow") {
        FHost.NewEditWindow();
        return true;
    } else if (v == "wait") {
        int ms = 0;
        if (!C.Args.empty()) ParseInt(arg(0), ms);
        uint64_t until = mirvane::NowMs() + static_cast<uint64_t>(ms);
        if (ms > 0 && !mirvane::UsingSystemClock()) {
            if (auto* manual = dynamic_cast<mirvane::ManualClock*>(&mirvane::CurrentClock())) manual->Advance(static_cast<uint64_t>(ms));
        }
        for (uint64_t now = mirvane::NowMs(); now < until; now = mirvane::NowMs()) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(10, until - now)));
        }
        FHost.WaitIdle();
        return WaitForRuns() || fail("parse runs did not finish");
    } else if (v == "picture") {
        std::string target = arg(0);
        // Pictures land where the program runs, not beside the sources.
        std::string path = ExpandFileName(arg(1));
        FHost.WaitIdle();
        if (SameText(target, "screen")) return SaveScreenPicture(path) || fail("cannot write " + path);
        TCustomForm* form = ScriptWindow(FHost, target);
        if (!form) return fail("no window " + target);
        return SaveWindowPicture(form->Handle(), path) || fail("cannot write " + path);
    } else if (v == "dump") {
        std::string target = arg(0);
        std::string path = ExpandFileName(arg(1));
        FHost.WaitIdle();
        std::vector<TCustomForm*> forms = DumpTargets(FHost, target);
        if (forms.empty()) return fail("no window " + target);
        std::string text;
        for (TCustomForm* f : forms) text += mirvane::DumpControls(f, C.Args.size() == 3);
        if (SameText(target, "editor")) text += EditorViewLine(FHost);
        std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        return static_cast<bool>(out) || fail("cannot write " + path);
    } else if (v == "menudump") {
        std::string path = ExpandFileName(arg(0));
        FHost.WaitIdle();
        std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
        out << DumpMainMenu(FHost.MainMenu());
        out.close();
        return static_cast<bool>(out) || fail("cannot write " + path);
    } else if (v == "clipboard") {
        std::string path = ExpandFileName(arg(0));
        FHost.WaitIdle();
        std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
        out << Clipboard()->AsText();
        out.close();
        return static_cast<bool>(out) || fail("cannot write " + path);
    } else if (v == "click" || v == "dblclick" || v == "rightclick" || v == "keyto" || v == "formmenu" ||
               v == "popup") {
        FHost.WaitIdle();
        return RunWindowVerb(FHost, v, C.Args, Reason);
    } else if (v == "quit") {
        Quit = true;
        return true;
    }
    return fail("unknown command " + v);
}

std::string QuotedWord(const std::string& Text) {
    std::string s = "\"";
    for (char c : Text) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\"";
}

namespace {

void DumpMenuItems(TMenuItem* Parent, int Depth, std::string& Text) {
    for (int i = 0; i < Parent->Count(); ++i) {
        TMenuItem* item = Parent->Items(i);
        Text += std::to_string(Depth) + " " + (item->Name().empty() ? std::string("-") : item->Name()) + " " +
                QuotedWord(item->Caption()) + (item->Enabled() ? " enabled" : " disabled") +
                (item->Visible() ? " visible " : " hidden ") + QuotedWord(ShortCutToText(item->ShortCut())) + "\n";
        DumpMenuItems(item, Depth + 1, Text);
    }
}

}  // namespace

std::string DumpMainMenu(TMainMenu* Menu) {
    std::string text;
    if (Menu && Menu->Items()) DumpMenuItems(Menu->Items(), 0, text);
    return text;
}

bool ScriptRunner::WaitForRuns() {
    // Real time: a run that hangs must not hang the script.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(FRunWatchdogSeconds);
    for (;;) {
        // A thread at idle priority (a window's idle meter) lives on; it is
        // no run to wait for.
        if (mirvane::LiveThreadCountAboveIdle() == 0 && mirvane::PendingSynchronizeCount() == 0) {
            FHost.WaitIdle();
            // What the last completions queued may have started more.
            if (mirvane::LiveThreadCountAboveIdle() == 0 && mirvane::PendingSynchronizeCount() == 0) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        mirvane::WaitForLiveThreads(10);
        Application->ProcessMessages();
    }
}

bool SaveWindowPicture(HWND Window, const std::string& Path) {
    if (!IsWindow(Window)) return false;
    mirvane::PaintWindowNow(Window);
    const mirvane::Surface* s = mirvane::WindowSurface(Window);
    return s && s->Width > 0 && s->Height > 0 && mirvane::SavePng(*s, HostPath(Path));
}

bool SaveScreenPicture(const std::string& Path) {
    std::vector<HWND> windows;
    EnumWindows([&windows](HWND w) {
        if (IsWindowVisible(w)) windows.push_back(w);
        return true;
    });
    mirvane::Surface* desktop = mirvane::WindowSurface(nullptr);
    if (!desktop) return false;
    mirvane::Surface screen = *desktop;
    // The list runs from the top window down: paint the bottom one first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        mirvane::PaintWindowNow(*it);
        const mirvane::Surface* s = mirvane::WindowSurface(*it);
        RECT r;
        if (!s || !GetWindowRect(*it, &r)) continue;
        for (int y = 0; y < s->Height; ++y)
            for (int x = 0; x < s->Width; ++x)
                if (screen.Contains(r.left + x, r.top + y)) screen.At(r.left + x, r.top + y) = s->At(x, y);
    }
    return mirvane::SavePng(screen, HostPath(Path));
}

bool ReadScriptFile(const std::string& Path, std::string& Text, std::string& Reason) {
    Text.clear();
    Reason.clear();
    const std::string path = HostPath(Path);
    // Opened without blocking, so a FIFO or device with no writer cannot
    // hang the run before it is found out.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) Reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) Reason = "it is a folder";
    else if (!S_ISREG(st.st_mode)) Reason = "it is not a regular file";
    bool ok = Reason.empty();
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Reason = std::strerror(errno);
            ok = false;
        }
        if (n <= 0) break;
        Text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

int RunScriptFile(const std::string& Path, const HostOptions& Options) {
    std::string text, error;
    if (!ReadScriptFile(Path, text, error)) {
        std::fprintf(stderr, "idehost: cannot read the script %s: %s\n", Path.c_str(), error.c_str());
        return 2;
    }
    std::vector<ScriptCommand> commands;
    if (!ParseScript(text, commands, error)) {
        std::fprintf(stderr, "%s:%s\n", Path.c_str(), error.c_str());
        return 1;
    }
    // Answers a run may also bring in a file of its own (MIRVANE_ANSWERS).
    if (!mirvane::LoadAnswersFromEnvironment(error, false)) {
        std::fprintf(stderr, "idehost: %s\n", error.c_str());
        return 2;
    }
    int code = 0;
    const int unansweredBefore = mirvane::UnansweredModals();
    const int refusedBefore = mirvane::RefusedAnswers();
    {
        TIdeHost host(Options);
        ScriptRunner runner(host, ExtractFileDir(ExpandFileName(Path)));
        runner.RegisterAnswers(commands);
        try {
            host.Start();
            if (!runner.Run(commands, error)) {
                std::fprintf(stderr, "%s:%s\n", Path.c_str(), error.c_str());
                code = 1;
            }
            host.Shutdown();
        } catch (Exception& e) {
            std::fprintf(stderr, "idehost: %s\n", e.Message().c_str());
            code = 1;
        }
    }
    // A dialog nobody answered was closed by whoever caught its exception;
    // the script did not run as written.
    if (const int unanswered = mirvane::UnansweredModals() - unansweredBefore; unanswered > 0 && code == 0) {
        std::fprintf(stderr, "idehost: %d dialog(s) were not answered\n", unanswered);
        code = 1;
    }
    // A form's step that did not fit its window (a grey button, a missing
    // control) was reported and its window cancelled: not run as written.
    if (const int refused = mirvane::RefusedAnswers() - refusedBefore; refused > 0 && code == 0) {
        std::fprintf(stderr, "idehost: %d dialog answer(s) could not be carried out\n", refused);
        code = 1;
    }
    return code;
}

}  // namespace mirvane::idehost
