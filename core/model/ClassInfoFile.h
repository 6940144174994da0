// The class-information file (".cinfo"): one whole model, its files list
// and its class list with domains, classes, members, global routines and
// include lists. Little-endian, counted strings:
//   header text (no count), magic 0xF0F1F2F4, the files section
//   (TFilesList), then the class-list section (TClasslist: domain marker
//   0xF0F1F2F3, domains, class marker 0xF0F1F2F4, description, classes,
//   routines, include units).
// Each object reads and writes its own record; this unit adds the header and
// the file around them.
#pragma once

#include <cstdint>
#include <string>

#include "core/model/ClassInfoFileError.h"
#include "vcl/Classes.h"

class TClasslist;
class TFilesList;

namespace mirvane::model {
// "Mirvane Pro Class Information File, ", the 57-byte notice, CR LF.
const std::string& ClassInfoHeaderText();
inline constexpr uint32_t kClassInfoMagic = 0xF0F1F2F4;
}  // namespace mirvane::model

// Writes the whole model at the stream's position, under the model lock.
void SaveClassInfoStream(TStream* Stream, TClasslist* ClassList, TFilesList* FilesList);
// Reads a model into two lists that the caller has cleared, under the model
// lock. Raises EClassInfoFileError: kind 0 (a wrong header, 65460, or a
// file cut short or damaged, 65529: nothing usable; the lists hold what was
// read and are to be cleared), kind 1 (65461: the files were read), kind 2
// (65462: the files and the domains were read). Bytes after the last include
// unit are ignored.
void LoadClassInfoStream(TStream* Stream, TClasslist* ClassList, TFilesList* FilesList);

// The whole file is read into memory first; a file that cannot be opened
// raises the stream error of the class library.
void LoadClassInfoFile(const std::string& FileName, TClasslist* ClassList, TFilesList* FilesList);
// Built in memory, written to a temporary file in the same folder and
// renamed over the old file, so a failed save leaves the old one as it was.
void SaveClassInfoFile(const std::string& FileName, TClasslist* ClassList, TFilesList* FilesList);

namespace mirvane::model {
// Replaces a file with the bytes, through a temporary file beside it and a
// rename; raises EFCreateError (the old file untouched) when that fails.
void ReplaceFileContents(const std::string& FileName, const void* Data, int64_t Size);
}  // namespace mirvane::model
