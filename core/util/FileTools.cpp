#include "core/util/FileTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

void SplitFirst(std::string& S, const std::string& Delimiter, std::string& Head) {
    int p = Pos(Delimiter, S);
    if (p > 0) {
        Head = S.substr(0, static_cast<size_t>(p - 1));
        S = S.substr(static_cast<size_t>(p - 1) + Delimiter.size());
    } else {
        Head = S;
        S.clear();
    }
}

bool ListFolderFiles(const std::string& Folder, const std::string& Mask, TStrings* List) {
    if (!Folder.empty()) {
        std::string folder = Folder;
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
        folder += '/';
        TSearchRec rec;
        if (FindFirst(folder + Mask, faAnyFile, rec) == 0) {
            do {
                if (!(rec.Attr & (faDirectory | faVolumeID))) List->Add(folder + rec.Name);
            } while (FindNext(rec) == 0);
        }
        FindClose(rec);
    }
    return List->Count() > 0;
}

bool GetFileInfo(const std::string& FileName, int& Size, int& Time, int& Attributes) {
    // A name ending in a separator names no entry, as for FindFirst.
    if (FileName.empty() || FileName.back() == '\\' || FileName.back() == '/') return false;
    TSearchRec rec;
    if (!mirvane::ReadFileEntry(FileName, rec)) return false;
    Size = rec.Size > INT_MAX ? INT_MAX : static_cast<int>(rec.Size);
    Time = rec.Time;
    Attributes = rec.Attr;
    return true;
}

namespace {

// The read of both forms: Fit gets the file's size and answers where its
// bytes go.
template <typename FitFn>
TWholeFileRead ReadWhole(const std::string& Path, struct stat& Info, FitFn Fit) {
    if (Path.empty() || Path.find('\0') != std::string::npos) return TWholeFileRead::NotRead;
    // Without O_NONBLOCK a named pipe would hold the open until a writer came.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return TWholeFileRead::NotRead;
    TWholeFileRead result = TWholeFileRead::NotRead;
    if (::fstat(fd, &Info) == 0) {
        if (S_ISDIR(Info.st_mode)) {
            result = TWholeFileRead::Folder;
        } else if (S_ISREG(Info.st_mode) && Info.st_size >= 0 &&
                   static_cast<unsigned long long>(Info.st_size) < std::string().max_size()) {
            const size_t size = static_cast<size_t>(Info.st_size);
            char* const to = Fit(size);
            size_t done = 0;
            while (done < size) {
                const ssize_t n = ::read(fd, to + done, size - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            if (done == size) result = TWholeFileRead::Read;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

TWholeFileRead ReadWholeFile(const std::string& Path, std::string& Text, struct stat& Info) {
    const TWholeFileRead result = ReadWhole(Path, Info, [&Text](size_t size) {
        // Sized from what the text held before, not from empty: a caller
        // reading file after file into one string has the bytes the read
        // overwrites cleared only where the string grows.
        Text.resize(size);
        return Text.data();
    });
    if (result != TWholeFileRead::Read) Text.clear();
    return result;
}

TWholeFileRead ReadWholeFileInto(const std::string& Path, TTextBuffer& Text, struct stat& Info) {
    const TWholeFileRead result = ReadWhole(Path, Info, [&Text](size_t size) { return Text.Fit(size); });
    if (result != TWholeFileRead::Read) Text.Fit(0);
    return result;
}
