#include "support/FailingDisk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/TempDir.h"
#include "win/FileIO.h"

namespace mirvane::test {

namespace {

// What the hook reads. Only the owner thread counts and changes the counts;
// other threads read the owner alone.
struct DiskState {
    std::atomic<std::thread::id> Owner{};
    DiskFault Fault = DiskFault::None;
    unsigned Nth = 0;
    std::atomic<unsigned> Writes{0}, Syncs{0}, Renames{0};
    std::atomic<bool> Struck{false};
    bool Full = false;
};

DiskState& State() {
    static DiskState state;
    return state;
}

int OnWrite(DiskState& s, file::CallInfo& call) {
    const unsigned n = ++s.Writes;
    if (s.Full) return ENOSPC;
    const bool writeFault = s.Fault == DiskFault::ShortWrite || s.Fault == DiskFault::NoSpace ||
                            s.Fault == DiskFault::ShortOnly;
    if (!writeFault || n != s.Nth) return 0;
    if (s.Fault == DiskFault::ShortOnly) {
        if (call.Size < 2) return 0;  // a single byte cannot be cut
        s.Struck = true;
        call.Size /= 2;
        return 0;
    }
    s.Struck = true;
    s.Full = true;
    if (s.Fault == DiskFault::NoSpace || call.Size < 2) return ENOSPC;
    call.Size /= 2;
    return 0;
}

int Hook(file::CallInfo& call) {
    DiskState& s = State();
    if (s.Owner.load(std::memory_order_acquire) != std::this_thread::get_id()) return 0;
    switch (call.Kind) {
        case file::Call::Write: return OnWrite(s, call);
        case file::Call::Sync:
            if (++s.Syncs != s.Nth || s.Fault != DiskFault::SyncFails) return 0;
            break;
        case file::Call::Rename:
            if (++s.Renames != s.Nth || s.Fault != DiskFault::RenameFails) return 0;
            break;
    }
    s.Struck = true;
    return EIO;
}

// What differs between two folder listings, one line per file; empty when
// they are the same.
std::string Differences(const std::map<std::string, std::string>& want,
                        const std::map<std::string, std::string>& got) {
    std::string out;
    for (const auto& [name, bytes] : want) {
        auto it = got.find(name);
        if (it == got.end()) out += "missing: " + name + "\n";
        else if (it->second != bytes)
            out += "changed: " + name + " (" + std::to_string(bytes.size()) + " bytes, now " +
                   std::to_string(it->second.size()) + ")\n";
    }
    for (const auto& [name, bytes] : got)
        if (want.count(name) == 0) out += "left behind: " + name + " (" + std::to_string(bytes.size()) + " bytes)\n";
    return out;
}

}  // namespace

const char* DiskFaultName(DiskFault fault) {
    switch (fault) {
        case DiskFault::None: return "none";
        case DiskFault::ShortWrite: return "write cut short, then a full disk";
        case DiskFault::NoSpace: return "write refused (ENOSPC)";
        case DiskFault::ShortOnly: return "write cut short";
        case DiskFault::SyncFails: return "fsync fails";
        case DiskFault::RenameFails: return "rename fails";
    }
    return "?";
}

int DiskFaultErrno(DiskFault fault) {
    switch (fault) {
        case DiskFault::ShortWrite:
        case DiskFault::NoSpace: return ENOSPC;
        case DiskFault::SyncFails:
        case DiskFault::RenameFails: return EIO;
        case DiskFault::None:
        case DiskFault::ShortOnly: return 0;
    }
    return 0;
}

DiskFault CurrentDiskFault() {
    DiskState& s = State();
    return s.Owner.load() == std::thread::id() ? DiskFault::None : s.Fault;
}

std::string ExpectedSaveError(const std::string& fileName) {
    return mirvane::SaveErrorMessage(fileName, DiskFaultErrno(CurrentDiskFault()));
}

FailingDisk::FailingDisk(DiskFault fault, unsigned nth) {
    DiskState& s = State();
    if (s.Owner.load() != std::thread::id()) throw std::logic_error("one FailingDisk at a time");
    s.Fault = fault;
    s.Nth = nth;
    s.Writes = s.Syncs = s.Renames = 0;
    s.Struck = false;
    s.Full = false;
    s.Owner.store(std::this_thread::get_id(), std::memory_order_release);
    file::SetFaultHook(&Hook);
}

FailingDisk::~FailingDisk() {
    file::SetFaultHook(nullptr);
    State().Owner.store(std::thread::id(), std::memory_order_release);
}

unsigned FailingDisk::Writes() const { return State().Writes; }
unsigned FailingDisk::Syncs() const { return State().Syncs; }
unsigned FailingDisk::Renames() const { return State().Renames; }
bool FailingDisk::Struck() const { return State().Struck; }

std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFileBytes(e.path().string());
    return files;
}

std::vector<DiskFault> EveryDiskFault() {
    return {DiskFault::ShortWrite, DiskFault::NoSpace, DiskFault::ShortOnly, DiskFault::SyncFails,
            DiskFault::RenameFails};
}

void ExpectSaveSurvivesFailingDisk(const SaverUnderTest& saver, const std::vector<DiskFault>& faults) {
    saver.Prepare();
    const auto before = FolderFiles(saver.Folder);
    unsigned writes = 0, syncs = 0, renames = 0;
    bool saved = false;
    {
        FailingDisk disk;
        saved = saver.Save();
        writes = disk.Writes();
        syncs = disk.Syncs();
        renames = disk.Renames();
    }
    ASSERT_TRUE(saved) << "the save fails on a sound disk";
    const auto after = FolderFiles(saver.Folder);
    ASSERT_NE(Differences(before, after), "") << "the save changes nothing on disk";
    // Every one of these saves goes through a temporary file and a rename.
    ASSERT_GT(writes, 0u);
    ASSERT_GT(renames, 0u);

    for (DiskFault fault : faults) {
        const unsigned count = fault == DiskFault::SyncFails     ? syncs
                               : fault == DiskFault::RenameFails ? renames
                               : fault == DiskFault::None        ? 0
                                                                 : writes;
        for (unsigned n = 1; n <= count; ++n) {
            SCOPED_TRACE(std::string(DiskFaultName(fault)) + " at call " + std::to_string(n) + " of " +
                         std::to_string(count));
            saver.Prepare();
            ASSERT_EQ(Differences(before, FolderFiles(saver.Folder)), "") << "the old state cannot be put back";
            bool ok = false, struck = false;
            {
                FailingDisk disk(fault, n);
                ok = saver.Save();
                struck = disk.Struck();
            }
            if (fault == DiskFault::ShortOnly) {
                // No failure: the rest of the bytes follows in the next call.
                EXPECT_TRUE(ok) << "a short write is taken for a failure";
                EXPECT_EQ(Differences(after, FolderFiles(saver.Folder)), "") << "after a short write";
                continue;
            }
            EXPECT_TRUE(struck) << "the save made fewer calls than on a sound disk";
            EXPECT_FALSE(ok) << "the failed save is reported as a success";
            EXPECT_EQ(Differences(before, FolderFiles(saver.Folder)), "") << "the failed save changed the folder";
            EXPECT_TRUE(saver.Save()) << "a save after the failed one fails";
            EXPECT_EQ(Differences(after, FolderFiles(saver.Folder)), "") << "a save after the failed one";
        }
    }
}

void ExpectFileSaveSurvivesFailingDisk(const FileSaverUnderTest& saver, const std::vector<DiskFault>& faults) {
    for (bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "over an old file" : "no old file");
        ExpectSaveSurvivesFailingDisk({saver.Folder,
                                       [&] {
                                           std::filesystem::remove(saver.Path);
                                           if (oldFile) saver.WriteOld();
                                       },
                                       saver.Save},
                                      faults);
    }
}

}  // namespace mirvane::test
