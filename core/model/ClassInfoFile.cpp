#include "core/model/ClassInfoFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "vcl/SysUtils.h"

namespace mirvane::model {

namespace {
constexpr char kHeaderStart[] = "Mirvane Pro Class Information File, ";
constexpr char kNotice[] = "External classes of a Mirvane project. Oskvale 1998-1999.";
static_assert(sizeof(kNotice) - 1 == 57, "the notice line of the class-information file has 57 bytes");

bool WriteAll(int fd, const char* data, int64_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
}  // namespace

const std::string& ClassInfoHeaderText() {
    static const std::string kHeader = std::string(kHeaderStart) + kNotice + "\r\n";
    return kHeader;
}

void ReplaceFileContents(const std::string& FileName, const void* Data, int64_t Size) {
    const std::string target = HostPath(FileName);
    static std::atomic<unsigned> counter{0};
    const std::string temp = target + Format(".%d-%u.tmp", static_cast<int>(::getpid()), counter.fetch_add(1));
    auto fail = [&]() { throw EFCreateError(Format(mirvane::msg::SFCreateError, FileName)); };

    // The new file keeps the permissions of the one it replaces.
    struct stat old;
    const mode_t mode = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0666;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) fail();
    bool ok = WriteAll(fd, static_cast<const char*>(Data), Size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        fail();
    }
}

}  // namespace mirvane::model

using namespace mirvane::model;

void SaveClassInfoStream(TStream* Stream, TClasslist* ClassList, TFilesList* FilesList) {
    TModelLock lock(ClassList);
    const std::string& header = ClassInfoHeaderText();
    Stream->WriteBuffer(header.data(), static_cast<int32_t>(header.size()));
    WriteDWord(Stream, kClassInfoMagic);
    FilesList->SaveToStream(Stream);
    ClassList->SaveToStream(Stream);
}

void LoadClassInfoStream(TStream* Stream, TClasslist* ClassList, TFilesList* FilesList) {
    TModelLock lock(ClassList);
    const std::string& header = ClassInfoHeaderText();
    std::string bytes(header.size(), '\0');
    const auto length = static_cast<int32_t>(header.size());
    unsigned char magic[4];
    if (Stream->Read(bytes.data(), length) != length || bytes != header || Stream->Read(magic, 4) != 4 ||
        (static_cast<uint32_t>(magic[0]) | static_cast<uint32_t>(magic[1]) << 8 |
         static_cast<uint32_t>(magic[2]) << 16 | static_cast<uint32_t>(magic[3]) << 24) != kClassInfoMagic)
        RaiseClassInfoVersionError(0);
    TMemoryReader reader(Stream);
    FilesList->LoadFromStream(Stream);
    ClassList->LoadFromStream(Stream);
}

void LoadClassInfoFile(const std::string& FileName, TClasslist* ClassList, TFilesList* FilesList) {
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    LoadClassInfoStream(&stream, ClassList, FilesList);
}

void SaveClassInfoFile(const std::string& FileName, TClasslist* ClassList, TFilesList* FilesList) {
    TMemoryStream stream;
    SaveClassInfoStream(&stream, ClassList, FilesList);
    ReplaceFileContents(FileName, stream.Memory(), stream.Size());
}
