#include "core/source/ParserThread.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/FileIndex.h"
#include "core/model/IncludeFilesList.h"
#include "core/source/CPPParser.h"
#include "core/source/PascalParser.h"
#include "core/util/KernelNames.h"
#include "core/util/SharedLoadMemoryStream.h"
#include "core/model/SourceUtils.h"
#include "core/util/SyncObjects.h"
#include "win/FolderListing.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"

namespace mirvane::parsethreads {
namespace {

std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}
TParseFaultHook& HookSlot() {
    static TParseFaultHook hook;
    return hook;
}
TParseOptionsSource& OptionsSlot() {
    static TParseOptionsSource source;
    return source;
}

}  // namespace

TParseFaultHook SetParseFaultHook(TParseFaultHook Hook) {
    std::lock_guard<std::mutex> guard(HookMutex());
    TParseFaultHook previous = std::move(HookSlot());
    HookSlot() = std::move(Hook);
    return previous;
}

TParseOptionsSource SetParseOptionsSource(TParseOptionsSource Source) {
    std::lock_guard<std::mutex> guard(HookMutex());
    TParseOptionsSource previous = std::move(OptionsSlot());
    OptionsSlot() = std::move(Source);
    return previous;
}

}  // namespace mirvane::parsethreads

namespace {

using mirvane::parsethreads::TParseStep;

void FaultPoint(TParseStep Step, const std::string& FileName) {
    mirvane::parsethreads::TParseFaultHook hook;
    {
        std::lock_guard<std::mutex> guard(mirvane::parsethreads::HookMutex());
        hook = mirvane::parsethreads::HookSlot();
    }
    if (hook) hook(Step, FileName);
}

// Binds the calling thread to one processor while it lives and gives the
// binding it had back at its end.
class TCallerBinding {
public:
    explicit TCallerBinding(DWORD_PTR Mask) : FPrevious(Mask ? SetThreadAffinityMask(GetCurrentThread(), Mask) : 0) {}
    ~TCallerBinding() {
        if (FPrevious) SetThreadAffinityMask(GetCurrentThread(), FPrevious);
    }
    TCallerBinding(const TCallerBinding&) = delete;
    TCallerBinding& operator=(const TCallerBinding&) = delete;

private:
    DWORD_PTR FPrevious;
};

// Every ParseFileInThread of the process, one after the other.
std::mutex& EntryMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<TStringList> SortedCopy(TStrings* Source) {
    auto list = std::make_unique<TStringList>();
    list->SetSorted(true);
    list->SetDuplicates(dupIgnore);
    if (Source)
        for (int i = 0; i < Source->Count(); ++i) list->Add(Source->Strings(i));
    return list;
}

std::unique_ptr<TStringList> NewSortedList() { return SortedCopy(nullptr); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsUncName(const std::string& Name) { return Name.size() >= 2 && IsSeparator(Name[0]) && IsSeparator(Name[1]); }

// A drive, a UNC name or a path from this system's root.
bool IsAbsoluteName(const std::string& Name) {
    return mirvane::HasDriveLetter(Name) || IsUncName(Name) || (!Name.empty() && Name[0] == '/');
}

// Names that denote one file compare alike: separators and "." / ".."
// resolved, letters in any case (files are keyed without regard to case).
struct TFileKeyLess {
    bool operator()(const std::string& a, const std::string& b) const { return AnsiCompareText(a, b) < 0; }
};
std::string FileKey(const std::string& Name) {
    std::string key = NormalizePath(Name);
    for (char& c : key)
        if (c == '\\') c = '/';
    return key;
}

using TFileKeySet = std::set<std::string, TFileKeyLess>;

// Equal under AnsiCompareText means equal bytes once upper-cased, so the
// file index's hash of the folded bytes keeps such names together.
using TTextHash = mirvane::model::FileNameHash;
struct TTextEqual {
    bool operator()(const std::string& a, const std::string& b) const { return AnsiCompareText(a, b) == 0; }
};
using TTextSet = std::unordered_set<std::string, TTextHash, TTextEqual>;

}  // namespace

namespace mirvane::parsethreads {

// The names of a skip list as given and as file keys, letter case aside.
struct TSkipIndex {
    TTextSet Given;
    TTextSet Keys;

    void Add(const std::string& Name) {
        Keys.insert(FileKey(Name));
        Given.insert(Name);
    }
    bool Contains(const std::string& Name) const {
        if (Given.empty()) return false;
        return Given.count(Name) > 0 || Keys.count(FileKey(Name)) > 0;
    }
};

}  // namespace mirvane::parsethreads

TParseSkipList::TParseSkipList() : FIndex(std::make_unique<mirvane::parsethreads::TSkipIndex>()) {}

TParseSkipList::~TParseSkipList() = default;

void TParseSkipList::Changing() {
    FStale = true;
    TStringList::Changing();
}

int TParseSkipList::Add(const std::string& S) {
    const bool current = !FStale;
    const int before = Count();
    const int at = TStringList::Add(S);
    // An append (or a duplicate left out) changes nothing else: the index
    // takes the one name instead of being built again.
    if (current && Count() <= before + 1) {
        if (Count() == before + 1) FIndex->Add(S);
        FStale = false;
    }
    return at;
}

bool TParseSkipList::Contains(const std::string& Name) const {
    if (FStale) {
        auto index = std::make_unique<mirvane::parsethreads::TSkipIndex>();
        for (int i = 0; i < Count(); ++i) index->Add(Get(i));
        FIndex = std::move(index);
        FStale = false;
    }
    return FIndex->Contains(Name);
}

bool ResolveInclude(const std::string& Name, const std::string& IncludingFile, TStrings* SearchFolders,
                    std::string& Resolved) {
    return ResolveInclude(Name, IncludingFile, SearchFolders, Resolved,
                          [](const std::string& File) { return FileExists(File); });
}

bool ResolveInclude(const std::string& Name, const std::string& IncludingFile, TStrings* SearchFolders,
                    std::string& Resolved, const std::function<bool(const std::string&)>& IsFile) {
    if (Name.empty()) return false;
    if (IsAbsoluteName(Name)) {
        if (!IsFile(Name)) return false;
        Resolved = Name;
        return true;
    }
    std::string candidate;
    if (IsSeparator(Name[0])) {
        // The including file's root: its drive (a host path below the drive
        // root has one too), else this system's root.
        const std::string including = mirvane::IdePath(IncludingFile);
        const std::string drive = mirvane::HasDriveLetter(including) ? including.substr(0, 2) : "";
        candidate = drive.empty() ? "/" + Name.substr(1) : drive + Name;
    } else {
        candidate = ExtractFilePath(IncludingFile) + Name;
    }
    if (IsFile(candidate)) {
        Resolved = NormalizePath(candidate);
        return true;
    }
    if (!SearchFolders) return false;
    // Below a folder a name from the root is a name like any other.
    const std::string below = Name.substr(std::min(Name.find_first_not_of("\\/"), Name.size()));
    for (int i = 0; i < SearchFolders->Count(); ++i) {
        const std::string folder = SearchFolders->Strings(i);
        if (folder.empty()) continue;
        candidate = IncludeTrailingBackslash(folder) + below;
        if (IsFile(candidate)) {
            Resolved = NormalizePath(candidate);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------

TAbstractParserThread::TAbstractParserThread(const std::string& AFileName, TClasslist* AClassList,
                                             TStrings* AIncludesFound, TStrings* ASkipList,
                                             TStrings* ASearchFolders)
    : TThread(true), FileName(AFileName), ClassList(AClassList), IncludesFound(AIncludesFound) {
    // The settings are read here, on the caller's thread, and copied.
    mirvane::parsethreads::TParseOptions options;
    mirvane::parsethreads::TParseOptionsSource source;
    {
        std::lock_guard<std::mutex> guard(mirvane::parsethreads::HookMutex());
        source = mirvane::parsethreads::OptionsSlot();
    }
    if (source) source(options);
    int priority = options.Priority;
    ParseImplementation = options.ParseImplementation;
    FLoadRetries = options.LoadRetries;
    if (priority < tpIdle || priority > tpTimeCritical) priority = tpNormal;
    // A new thread runs at normal priority already; setting it costs more
    // than many a parse.
    if (priority != tpNormal) SetPriority(static_cast<TThreadPriority>(priority));

    FaultPoint(TParseStep::OpenSemaphore, AFileName);
    ParseSemaphore = std::make_unique<TSemaphore>(ParseSemaphoreName());
    if (auto* lookup = dynamic_cast<TParseSkipList*>(ASkipList)) {
        SkipList = lookup;
    } else {
        FOwnSkipList = std::make_unique<TParseSkipList>();
        if (ASkipList) FOwnSkipList->Assign(ASkipList);
        SkipList = FOwnSkipList.get();
    }
    SearchFolders = SortedCopy(ASearchFolders);
    Includes = NewSortedList();
    SetFreeOnTerminate(true);
}

TAbstractParserThread::~TAbstractParserThread() = default;

void TAbstractParserThread::DoParse(const std::string&, TCustomMemoryStream*) {}

void TAbstractParserThread::Signal() noexcept {
    if (FDone) FDone->store(true, std::memory_order_release);
    if (ParseSemaphore) ParseSemaphore->Release(1);
}

void TAbstractParserThread::Execute() {
    try {
        Run();
    } catch (...) {
        // Nothing leaves the thread; the caller is released below.
    }
    Signal();
}

void TAbstractParserThread::Run() {
    // Includes and their search folders are looked up through one listing
    // per folder for this run.
    mirvane::FolderListingScope listing;
    // The queue and the done list in alphabetical order. No two of their
    // names compare equal (such names are one file, visited once), so a
    // set serves as the queue, and the done list is sorted once at the end:
    // a header that pulls in thousands of files (or a cycle through all
    // of them) costs n log n, not a sorted insert per file.
    std::set<std::string, TFileKeyLess> queue{FileName};
    std::vector<std::string> done;
    // Every file taken into this run, the file itself first: an include
    // that leads back to one of them is not parsed again.
    TFileKeySet visited{FileKey(FileName)};
    while (!queue.empty()) {
        Includes->Clear();
        const std::string name = *queue.begin();
        queue.erase(queue.begin());
        const bool self = name == FileName;
        if (!SkipList->Contains(name)) {
            if (!self) ClassList->MarkFile(name, 0);
            ParseOneFile(name);
        }
        if (!self) done.push_back(name);
        for (int i = 0; i < Includes->Count(); ++i) {
            std::string resolved;
            if (!ResolveInclude(Includes->Strings(i), name, SearchFolders.get(), resolved)) continue;
            // The done list is part of the visited set: a new key is neither
            // queued nor done.
            if (visited.insert(FileKey(resolved)).second) queue.insert(std::move(resolved));
        }
    }
    std::sort(done.begin(), done.end(), TFileKeyLess());

    TIncludeFilesList* includeLists = ClassList->Includes.get();
    if (includeLists) {
        if (done.empty()) {
            includeLists->Remove(FileName);
        } else {
            TIncludeUnit* unit = includeLists->Add(FileName);
            unit->Clear();
            for (const std::string& name : done) unit->Add(name);
        }
    }
    if (IncludesFound)
        for (const std::string& name : done) IncludesFound->Add(name);
}

void TAbstractParserThread::ParseOneFile(const std::string& Name) {
    if (!FileExists(Name)) return;
    int triesLeft = FLoadRetries;
    for (;;) {
        try {
            FaultPoint(TParseStep::LoadFile, Name);
            TSharedLoadMemoryStream stream;
            stream.LoadFromFile(Name);
            const char nul = 0;
            stream.Seek(0, soFromEnd);
            stream.WriteBuffer(&nul, 1);
            stream.SetPosition(0);
            DoParse(Name, &stream);
            return;
        } catch (const Exception&) {
            if (triesLeft <= 0) return;  // dropped without a word
            --triesLeft;
            Sleep(100);
        }
    }
}

void TPascalParserThread::DoParse(const std::string& AFileName, TCustomMemoryStream* Stream) {
    TPascalFileParser parser(AFileName, Stream, ClassList);
    parser.ParseImplementation = ParseImplementation;
    parser.Run();
    Includes->Assign(parser.Includes.get());
}

void TCPPParserThread::DoParse(const std::string& AFileName, TCustomMemoryStream* Stream) {
    TCPPFileParser parser(AFileName, Stream, ClassList);
    parser.Parse();
    Includes->Assign(parser.Includes.get());
}

// ---------------------------------------------------------------------------

void ParseFileInThread(TClasslist* ClassList, const std::string& FileName, TStrings* IncludesFound,
                       TStrings* SkipList, TStrings* SearchFolders) {
    std::lock_guard<std::mutex> serial(EntryMutex());
    FaultPoint(TParseStep::CreateSemaphore, FileName);
    TSemaphore semaphore(ParseSemaphoreName(), 0, 1);  // freed on every path

    FaultPoint(TParseStep::CreateThread, FileName);
    TAbstractParserThread* worker;
    if (IsCppFile(FileName))
        worker = new TCPPParserThread(FileName, ClassList, IncludesFound, SkipList, SearchFolders);
    else
        worker = new TPascalParserThread(FileName, ClassList, IncludesFound, SkipList, SearchFolders);
    auto done = std::make_shared<std::atomic<bool>>(false);
    worker->FDone = done;
    // This thread only waits while the worker runs, so both keep to this
    // processor for the run: a wake-up on another processor, and the
    // model's memory moving there and back, cost more than many a file's
    // parse. Where a binding is refused, nothing changes.
    const DWORD processor = GetCurrentProcessorNumber();
    const DWORD_PTR here = processor < sizeof(DWORD_PTR) * 8 ? DWORD_PTR(1) << processor : 0;
    TCallerBinding binding(here);
    try {
        FaultPoint(TParseStep::StartThread, FileName);
        if (here) SetThreadAffinityMask(worker->Handle(), here);
        worker->Resume();
    } catch (...) {
        delete worker;  // never started: no system thread to wait for
        throw;
    }
    // The worker frees itself; from here on it is not touched.
    for (;;) {
        semaphore.Wait(INFINITE, true);
        const DWORD result = semaphore.LastWaitResult();
        // An APC ends the wait without a count: wait again. A count taken
        // while the flag is unset is a stray one: wait again. A count taken
        // before the worker's own release leaves that release for the next
        // call, whose first wait then finds its flag unset and waits on.
        if (result == WAIT_IO_COMPLETION) continue;
        if (done->load(std::memory_order_acquire)) {
            // The worker still ends on this processor: let it, so that its
            // system thread is free again for the next parse (the same
            // thread, with its allocator's memory at hand).
            std::this_thread::yield();
            return;
        }
        if (result != WAIT_OBJECT_0) std::this_thread::yield();  // a failed wait: look again
    }
}
