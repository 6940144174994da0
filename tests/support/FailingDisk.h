// A disk that fails under the saves of one thread, through the platform's
// file hook, and a table test that runs a save of a user's file over every
// way the disk can fail it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "win/FileIO.h"

namespace mirvane::test {

enum class DiskFault {
    None,        // only counts the calls
    ShortWrite,  // the Nth write is cut short, and the disk is full from then on
    NoSpace,     // the Nth write and every later one fail with ENOSPC
    ShortOnly,   // the Nth write is cut short; later writes go through
    SyncFails,   // the Nth fsync fails with EIO
    RenameFails, // the Nth rename fails with EIO
};

const char* DiskFaultName(DiskFault fault);

// The errno a save that meets the fault fails with: ENOSPC for a full disk,
// EIO for a failed fsync or rename; 0 for the faults a save survives.
int DiskFaultErrno(DiskFault fault);
// The fault of the FailingDisk in place (None when there is none).
DiskFault CurrentDiskFault();
// What a save of the file, as the user names it, that failed on the disk in
// place reports: the file and the system's reason (SaveErrorMessage).
std::string ExpectedSaveError(const std::string& fileName);

// Installs the hook for its lifetime; only calls of the thread that made it
// count or fail. One at a time.
class FailingDisk {
public:
    explicit FailingDisk(DiskFault fault = DiskFault::None, unsigned nth = 0);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    unsigned Writes() const;
    unsigned Syncs() const;
    unsigned Renames() const;
    // Whether the fault has struck.
    bool Struck() const;
};

// Every regular file below a folder (relative path to bytes).
std::map<std::string, std::string> FolderFiles(const std::string& folder);

// One save of a user's file as a table row.
struct SaverUnderTest {
    // Where the file and any temporary file of its save live.
    std::string Folder;
    // Puts the old state in place on a sound disk: the old file (or none)
    // and the object to be saved with its new values.
    std::function<void()> Prepare;
    // Runs the save and answers true when it reports success, false when it
    // reports failure the way it does (a caught exception of its kind, a
    // result); any other exception fails the test.
    std::function<bool()> Save;
};

// Every fault but None.
std::vector<DiskFault> EveryDiskFault();

// Counts the writes, syncs and renames of a sound save, then for every N up
// to those counts fails the Nth write (cut short or refused), sync or rename:
// the save reports failure, the folder holds exactly the files and bytes it
// held before, and a save on the sound disk after it writes the whole new
// file. A write cut short without further trouble still saves the whole file.
// A long save can be split over tests by the faults it runs.
void ExpectSaveSurvivesFailingDisk(const SaverUnderTest& saver, const std::vector<DiskFault>& faults = EveryDiskFault());

// The same over a save of one file: once over an old file that WriteOld
// puts in place, once where there is none.
struct FileSaverUnderTest {
    std::string Folder;
    std::string Path;  // the saved file on this system
    std::function<void()> WriteOld;
    std::function<bool()> Save;
};
void ExpectFileSaveSurvivesFailingDisk(const FileSaverUnderTest& saver,
                                       const std::vector<DiskFault>& faults = EveryDiskFault());

// Runs a save that reports failure by an exception of class E: true when it
// returns, false when it raises E with the message.
template <typename E, typename Save>
bool SavesOrRaises(Save&& save, const std::string& message) {
    try {
        save();
        return true;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), message);
        return false;
    }
}

// The same for a save whose message names the file and the system's reason
// (SaveErrorMessage): one of the files the save writes, and the reason of a
// fault of this harness, "No space left on device" for a write, an I/O
// error for a sync or a rename.
template <typename E, typename Save>
bool SavesOrRaisesWithReason(Save&& save, const std::vector<std::string>& names) {
    try {
        save();
        return true;
    } catch (const E& e) {
        std::vector<std::string> texts;
        for (const std::string& name : names)
            for (const int err : {ENOSPC, EIO}) texts.push_back(SaveErrorMessage(name, err));
        EXPECT_THAT(texts, ::testing::Contains(e.Message()));
        return false;
    }
}
template <typename E, typename Save>
bool SavesOrRaisesWithReason(Save&& save, const std::string& name) {
    return SavesOrRaisesWithReason<E>(std::forward<Save>(save), std::vector<std::string>{name});
}

}  // namespace mirvane::test
