#include "core/model/CodeObject.h"

#include "core/model/ClassInfoFileError.h"

using namespace mirvane::model;

int CompareIdent(uint8_t Language, const std::string& A, const std::string& B) {
    return Language == 1 ? CompareStr(A, B) : CompareText(A, B);
}

void TRepObject::LoadFromStream(TStream*) { Changed(-1); }

void TRepObject::SaveToStream(TStream*) {}

void TRepObject::Changed(int Code) {
    if (!HasRepresentations()) return;
    if (Code == -1) Records->ResetAll();
    else Records->ResetSlot(Code);
}

// ---------------------------------------------------------------------------

void TNamedObject::ReadNamedPart(TStream* Stream) {
    TRecordReader in(Stream);
    ReadNamedPart(in);
}

void TNamedObject::ReadNamedPart(TRecordReader& In) {
    // Both fields or neither: straight into the name when the whole part
    // is there.
    const int32_t length = In.PeekLength();
    if (length >= 0 && In.Holds(int64_t{4} + length + 1)) {
        In.String(Name);
        Language = In.Byte();
        return;
    }
    std::string name = In.String();
    uint8_t language = In.Byte();
    Name = std::move(name);
    Language = language;
}

void TNamedObject::WriteNamedPart(TStream* Stream) const {
    WriteString(Stream, Name);
    WriteByte(Stream, Language);
}

void TNamedObject::LoadFromStream(TStream* Stream) {
    ReadNamedPart(Stream);
    Changed(-1);
}

void TNamedObject::SaveToStream(TStream* Stream) { WriteNamedPart(Stream); }

void TNamedObject::SetName(const std::string& Text) { Name = Text; }

std::string TNamedObject::GetName() const { return Name; }

std::string TNamedObject::GetDisplayText(int) const { return Name; }

std::string TNamedObject::GetDeclarationText(int) const { return {}; }

// ---------------------------------------------------------------------------

void TCodeObject::ReadCodePart(TStream* Stream) {
    TRecordReader in(Stream);
    ReadCodePart(in);
}

void TCodeObject::ReadCodePart(TRecordReader& In) {
    ReadNamedPart(In);
    StartLine = In.Int32();
    EndLine = In.Int32();
    StartPos = In.Int32();
    EndPos = In.Int32();
}

void TCodeObject::WriteCodePart(TStream* Stream) const {
    WriteNamedPart(Stream);
    WriteInt32(Stream, StartLine);
    WriteInt32(Stream, EndLine);
    WriteInt32(Stream, StartPos);
    WriteInt32(Stream, EndPos);
}

void TCodeObject::LoadFromStream(TStream* Stream) {
    ReadCodePart(Stream);
    Valid = 1;
    Changed(-1);
}

void TCodeObject::SaveToStream(TStream* Stream) { WriteCodePart(Stream); }
