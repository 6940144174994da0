#include "core/model/ClassInfoFile.h"

#include <cstring>

#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "vcl/SysUtils.h"
#include "win/FileIO.h"

namespace mirvane::model {

namespace {
constexpr char kHeaderStart[] = "Mirvane Pro Class Information File, ";
constexpr char kNotice[] = "External classes of a Mirvane project. Oskvale 1998-1999.";
static_assert(sizeof(kNotice) - 1 == 57, "the notice line of the class-information file has 57 bytes");
}  // namespace

const std::string& ClassInfoHeaderText() {
    static const std::string kHeader = std::string(kHeaderStart) + kNotice + "\r\n";
    return kHeader;
}

void ReplaceFileContents(const std::string& FileName, const void* Data, int64_t Size) {
    // Synced before the rename: a crash right after it must not leave an
    // empty file where the old one was.
    const std::string_view bytes(static_cast<const char*>(Data), static_cast<size_t>(Size));
    if (int err = WriteFileAtomically(HostPath(FileName), bytes, SaveSync::Durable))
        throw EFCreateError(SaveErrorMessage(FileName, err));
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
