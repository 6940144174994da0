/*
 * Loads a file through a temporary stream, closed on return.
 */
#include "core/util/SharedLoadMemoryStream.h"

void TSharedLoadMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}
