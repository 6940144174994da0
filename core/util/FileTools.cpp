#include "core/util/FileTools.h"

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
