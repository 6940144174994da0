#include "win/FileIO.h"
#include "win/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mirvane::file {

namespace {
std::atomic<FaultHook> gHook{nullptr};

// False when the call may go on; true with errno set when it fails.
bool Refused(CallInfo& call) {
    FaultHook hook = gHook.load(std::memory_order_acquire);
    if (hook == nullptr) return false;
    const size_t asked = call.Size;
    int err = hook(call);
    if (call.Kind == Call::Write && (call.Size == 0 || call.Size > asked)) call.Size = asked;
    if (err == 0) return false;
    errno = err;
    return true;
}
}  // namespace

FaultHook SetFaultHook(FaultHook hook) { return gHook.exchange(hook, std::memory_order_acq_rel); }

ssize_t Write(int fd, const void* data, size_t size) {
    CallInfo call{Call::Write, fd, nullptr, nullptr, size};
    if (size != 0 && Refused(call)) return -1;
    return ::write(fd, data, call.Size);
}

int Sync(int fd) {
    CallInfo call{Call::Sync, fd, nullptr, nullptr, 0};
    if (Refused(call)) return -1;
    return ::fsync(fd);
}

int Rename(const char* from, const char* to) {
    CallInfo call{Call::Rename, -1, from, to, 0};
    if (Refused(call)) return -1;
    return std::rename(from, to);
}

int WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = Write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace mirvane::file

namespace mirvane {

namespace {

thread_local int tLastSaveError = 0;

int Answer(int err) {
    tLastSaveError = err;
    return err;
}

// A new file beside path holding bytes (the old file's permissions, 0644
// for a new one), synced when asked; its name in temp. Answers 0 or the
// errno, with nothing left behind on failure.
int WriteBeside(const std::string& path, std::string_view bytes, SaveSync sync, std::string& temp) {
    temp = path + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        temp.clear();
        return errno;
    }
    int err = 0;
    struct stat old;
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) err = EISDIR;
        else ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, 0644);
    }
    if (!err) err = file::WriteAll(fd, bytes.data(), bytes.size());
    if (!err && sync == SaveSync::Durable && file::Sync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        temp.clear();
    }
    return err;
}

// A second name for the existing file at path (a hard link: nothing is
// copied); empty when there is no file or no link can be made.
std::string KeepOld(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::string();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = path + ".XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return std::string();
        ::close(fd);
        ::unlink(name.c_str());
        if (::link(path.c_str(), name.c_str()) == 0) return name;
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

}  // namespace

int WriteFilesAtomically(const std::vector<FileBytes>& files, SaveSync sync, size_t* failed) {
    struct Step {
        std::string Temp, Old;  // the new file beside the path; the old one's second name
        bool HadOld = false, Replaced = false;
    };
    std::vector<Step> steps(files.size());
    int err = 0;
    size_t at = 0;
    for (; at < files.size() && !err; ++at) err = WriteBeside(files[at].Path, files[at].Bytes, sync, steps[at].Temp);
    if (err) --at;
    // Every file but the last may have to be put back after a later rename
    // fails; the last one is never replaced then.
    for (size_t i = 0; i + 1 < files.size() && !err; ++i) {
        struct stat st;
        steps[i].HadOld = ::stat(files[i].Path.c_str(), &st) == 0;
        if (steps[i].HadOld) {
            steps[i].Old = KeepOld(files[i].Path);
            if (steps[i].Old.empty()) err = errno ? errno : EIO;
        }
        at = i;
    }
    for (size_t i = 0; i < files.size() && !err; ++i) {
        if (file::Rename(steps[i].Temp.c_str(), files[i].Path.c_str()) != 0) {
            err = errno;
            at = i;
            break;
        }
        steps[i].Temp.clear();
        steps[i].Replaced = true;
    }
    if (err) {
        for (size_t i = 0; i < files.size(); ++i) {
            if (!steps[i].Replaced) continue;
            if (steps[i].HadOld) {
                // Should that fail too, the old file stays under its second
                // name rather than being lost.
                file::Rename(steps[i].Old.c_str(), files[i].Path.c_str());
                steps[i].Old.clear();
            } else {
                ::unlink(files[i].Path.c_str());
            }
        }
    }
    for (const Step& s : steps) {
        if (!s.Temp.empty()) ::unlink(s.Temp.c_str());
        if (!s.Old.empty()) ::unlink(s.Old.c_str());
    }
    if (err && failed) *failed = at;
    if (err) errno = err;
    return Answer(err);
}

int WriteFileAtomically(const std::string& path, std::string_view bytes, SaveSync sync) {
    return WriteFilesAtomically({FileBytes{path, bytes}}, sync);
}

std::string CreateFileBeside(const std::string& path) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::string();
    ::close(fd);
    return temp;
}

int KeepBeside(const std::string& path, std::string& keptAs) {
    for (int i = 1; i < 100; ++i) {
        std::string name = path + ".bak" + (i > 1 ? std::to_string(i) : std::string());
        // A hard link keeps the bytes at no cost and never replaces a file;
        // a file system without links gets a copy.
        if (::link(path.c_str(), name.c_str()) == 0) {
            keptAs = name;
            return 0;
        }
        if (errno == EEXIST) continue;
        if (errno == ENOENT) return ENOENT;
        struct stat st;
        if (::lstat(name.c_str(), &st) == 0) continue;
        std::string bytes;
        int err = 0;
        if (profile::ReadWholeFile(path, bytes, err)) err = WriteFileAtomically(name, bytes, SaveSync::Durable);
        if (!err) keptAs = name;
        return err;
    }
    return EEXIST;
}

int LastSaveError() { return tLastSaveError; }
void ClearLastSaveError() { tLastSaveError = 0; }

std::string SystemErrorText(int err) {
    char buf[256];
    // The GNU strerror_r answers its text, which may not be in buf.
    return ::strerror_r(err, buf, sizeof buf);
}

std::string SaveErrorMessage(const std::string& fileName, int err) {
    return "Cannot create file " + fileName + ": " + SystemErrorText(err != 0 ? err : EIO);
}

}  // namespace mirvane
