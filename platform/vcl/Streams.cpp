// The class library's streams, and the table that makes file share modes
// hold between the file streams of this process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "vcl/Classes.h"
#include "win/FileIO.h"
#include "win/Paths.h"

namespace {
constexpr const char* SMemoryStreamError = "Out of memory while expanding memory stream";
constexpr int64_t MemoryDelta = 0x2000;

int SeekWhence(uint16_t Origin) {
    switch (Origin) {
        case soFromBeginning: return SEEK_SET;
        case soFromCurrent: return SEEK_CUR;
        case soFromEnd: return SEEK_END;
        default: return -1;
    }
}

// Writes a block of any size through WriteBuffer's 32-bit count.
void WriteAll(TStream* Stream, const char* data, int64_t size) {
    while (size > 0) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
        Stream->WriteBuffer(data, n);
        data += n;
        size -= n;
    }
}

void ReadAll(TStream* Stream, char* data, int64_t size) {
    while (size > 0) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
        Stream->ReadBuffer(data, n);
        data += n;
        size -= n;
    }
}

// ---------------------------------------------------------------------------
// Share table: the open file streams of this process by device and inode,
// with the access they hold and the access they let others have.

enum : unsigned { accRead = 1, accWrite = 2 };

struct ShareEntry {
    uint64_t Id;
    dev_t Device;
    ino_t Inode;
    unsigned Access;
    unsigned Share;
};

class ShareTable {
public:
    // Registers an open of the file behind fd; 0 on a sharing violation.
    uint64_t TryRegister(const struct stat& st, unsigned access, unsigned share) {
        std::lock_guard<std::mutex> lock(FMutex);
        for (const ShareEntry& e : FEntries) {
            if (e.Device != st.st_dev || e.Inode != st.st_ino) continue;
            if ((access & accRead) && !(e.Share & accRead)) return 0;
            if ((access & accWrite) && !(e.Share & accWrite)) return 0;
            if ((e.Access & accRead) && !(share & accRead)) return 0;
            if ((e.Access & accWrite) && !(share & accWrite)) return 0;
        }
        uint64_t id = ++FNextId;
        FEntries.push_back(ShareEntry{id, st.st_dev, st.st_ino, access, share});
        return id;
    }

    void Unregister(uint64_t id) {
        std::lock_guard<std::mutex> lock(FMutex);
        auto it = std::find_if(FEntries.begin(), FEntries.end(), [id](const ShareEntry& e) { return e.Id == id; });
        if (it != FEntries.end()) FEntries.erase(it);
    }

private:
    std::mutex FMutex;
    std::vector<ShareEntry> FEntries;
    uint64_t FNextId = 0;
};

ShareTable& Shares() {
    static ShareTable* table = new ShareTable;  // outlives every static stream
    return *table;
}
}  // namespace

// ---------------------------------------------------------------------------
// TStream

void TStream::SetSize(int64_t) {}

int64_t TStream::Size() {
    int64_t pos = Seek(0, soFromCurrent);
    int64_t result = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return result;
}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(mirvane::msg::SReadError);
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(mirvane::msg::SWriteError);
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
    constexpr int64_t MaxBufSize = 0xF000;
    if (Count < 0) throw EReadError(mirvane::msg::SReadError);
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
        if (Count < 0) throw EReadError(mirvane::msg::SReadError);
    }
    int64_t result = Count;
    std::vector<char> buffer(static_cast<size_t>(std::min(Count, MaxBufSize)));
    while (Count != 0) {
        int32_t n = static_cast<int32_t>(std::min(Count, MaxBufSize));
        Source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        Count -= n;
    }
    return result;
}

// ---------------------------------------------------------------------------
// THandleStream, TFileStream

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    char* p = static_cast<char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    const char* p = static_cast<const char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        ssize_t n = mirvane::file::Write(FHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t THandleStream::Seek(int64_t Offset, uint16_t Origin) {
    int whence = SeekWhence(Origin);
    if (whence < 0) return -1;
    off_t result = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

void THandleStream::SetSize(int64_t NewSize) {
    if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) {
        int err = NewSize < 0 ? EINVAL : errno;
        throw EOSError(Format("System Error.  Code: %d.\r\n%s", err, std::strerror(err)));
    }
    Seek(NewSize, soFromBeginning);
}

namespace {
[[noreturn]] void FailOpen(int fd, bool create, const std::string& FileName) {
    if (fd >= 0) ::close(fd);
    if (create) throw EFCreateError(Format(mirvane::msg::SFCreateError, FileName));
    throw EFOpenError(Format(mirvane::msg::SFOpenError, FileName));
}
}  // namespace

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : THandleStream(-1), FFileName(FileName) {
    const bool create = Mode == fmCreate;
    unsigned access, share;
    int flags = O_CLOEXEC;
    if (create) {
        access = accRead | accWrite;
        share = 0;
        flags |= O_RDWR | O_CREAT;
    } else {
        switch (Mode & 0x0F) {
            case fmOpenRead: access = accRead; flags |= O_RDONLY; break;
            case fmOpenWrite: access = accWrite; flags |= O_WRONLY; break;
            case fmOpenReadWrite: access = accRead | accWrite; flags |= O_RDWR; break;
            default: FailOpen(-1, false, FileName);
        }
        switch (Mode & 0xF0) {
            case fmShareCompat:
            case fmShareExclusive: share = 0; break;
            case fmShareDenyWrite: share = accRead; break;
            case fmShareDenyRead: share = accWrite; break;
            case fmShareDenyNone: share = accRead | accWrite; break;
            default: FailOpen(-1, false, FileName);
        }
    }
    if (FileName.empty() || FileName.find('\0') != std::string::npos) FailOpen(-1, create, FileName);
    const std::string path = mirvane::HostPath(FileName);
    // Without O_NONBLOCK a named pipe would hang the open until a peer came.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) FailOpen(-1, create, FileName);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) FailOpen(fd, create, FileName);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Registered before truncating, so a create that violates sharing leaves
    // the other stream's file as it was.
    FShareEntry = Shares().TryRegister(st, access, share);
    if (FShareEntry == 0) FailOpen(fd, create, FileName);
    if (create && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        Shares().Unregister(FShareEntry);
        FailOpen(fd, create, FileName);
    }
    FHandle = fd;
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
    if (FShareEntry != 0) Shares().Unregister(FShareEntry);
}

// ---------------------------------------------------------------------------
// Memory streams

void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size) {
    FMemory = static_cast<char*>(Ptr);
    FSize = Size;
}

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
    if (FPosition < 0 || Count < 0) return 0;
    int64_t result = FSize - FPosition;
    if (result <= 0) return 0;
    if (result > Count) result = Count;
    std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(result));
    FPosition += result;
    return static_cast<int32_t>(result);
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, uint16_t Origin) {
    switch (Origin) {
        case soFromBeginning: FPosition = Offset; break;
        case soFromCurrent: FPosition += Offset; break;
        case soFromEnd: FPosition = FSize + Offset; break;
        default: break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) { WriteAll(Stream, FMemory, FSize); }

void TCustomMemoryStream::SaveToFile(const std::string& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

void TMemoryStream::SetCapacity(int64_t NewCapacity) {
    if (NewCapacity < 0) throw EStreamError(SMemoryStreamError);
    if (NewCapacity > 0 && NewCapacity != FSize)
        NewCapacity = (NewCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
    if (NewCapacity == FCapacity) return;
    if (NewCapacity == 0) {
        std::free(FMemory);
        FMemory = nullptr;
    } else {
        void* p = std::realloc(FMemory, static_cast<size_t>(NewCapacity));
        if (p == nullptr) throw EStreamError(SMemoryStreamError);
        FMemory = static_cast<char*>(p);
    }
    FCapacity = NewCapacity;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
    if (FPosition < 0 || Count <= 0) return 0;
    int64_t pos = FPosition + Count;
    if (pos > FSize) {
        if (pos > FCapacity) SetCapacity(pos);
        // A write behind the end leaves zeros in the gap, not old bytes.
        if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(FPosition - FSize));
        FSize = pos;
    }
    std::memcpy(FMemory + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = pos;
    return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) throw EStreamError(SMemoryStreamError);
    int64_t oldPosition = FPosition;
    SetCapacity(NewSize);
    if (NewSize > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(NewSize - FSize));
    FSize = NewSize;
    if (oldPosition > NewSize) Seek(0, soFromEnd);
}

void TMemoryStream::Clear() {
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
    Stream->SetPosition(0);
    int64_t count = Stream->Size();
    SetSize(count);
    if (count != 0) ReadAll(Stream, FMemory, count);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead);
    LoadFromStream(&stream);
}

// ---------------------------------------------------------------------------
// TStringStream

int32_t TStringStream::Read(void* Buffer, int32_t Count) {
    if (Count <= 0 || FPosition < 0) return 0;
    int64_t result = Size() - FPosition;
    if (result <= 0) return 0;
    if (result > Count) result = Count;
    std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<size_t>(result));
    FPosition += result;
    return static_cast<int32_t>(result);
}

int32_t TStringStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    // Overwrites in place and grows at the end; the bytes behind stay.
    int64_t end = FPosition + Count;
    if (end > Size()) FDataString.resize(static_cast<size_t>(end));
    std::memcpy(FDataString.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = end;
    return Count;
}

int64_t TStringStream::Seek(int64_t Offset, uint16_t Origin) {
    switch (Origin) {
        case soFromBeginning: FPosition = Offset; break;
        case soFromCurrent: FPosition += Offset; break;
        case soFromEnd: FPosition = Size() + Offset; break;
        default: break;
    }
    FPosition = std::clamp<int64_t>(FPosition, 0, Size());
    return FPosition;
}

void TStringStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) NewSize = 0;
    FDataString.resize(static_cast<size_t>(NewSize));
    if (FPosition > NewSize) FPosition = NewSize;
}

std::string TStringStream::ReadString(int32_t Count) {
    int64_t len = std::min<int64_t>(Count, Size() - FPosition);
    if (len <= 0) return std::string();
    std::string result = FDataString.substr(static_cast<size_t>(FPosition), static_cast<size_t>(len));
    FPosition += len;
    return result;
}

void TStringStream::WriteString(const std::string& AString) {
    WriteAll(this, AString.data(), static_cast<int64_t>(AString.size()));
}
