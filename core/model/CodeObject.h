// The bases of the model's displayable objects: TRepObject (per-window
// records), TNamedObject (name and language) and TCodeObject (source range
// and the mark of the mark-and-sweep re-parse).
#pragma once

#include <cstdint>
#include <string>

#include "core/model/Representation.h"
#include "vcl/Classes.h"

namespace mirvane::model {
class TRecordReader;
}

// Names and types compare by the language: C++ (1) byte by byte, every other
// language with the ASCII letters folded. Answers <0, 0 or >0.
int CompareIdent(uint8_t Language, const std::string& A, const std::string& B);

class TRepObject : public TRepresentedObject {
public:
    TRepObject() : TRepresentedObject(RepresentationManager()) {}

    // Reads the object's record; the base ignores the stream.
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream);
    // Resets the record of one window slot, or of all with -1, so that
    // windows rebuild their nodes; nothing when no window touched the object.
    virtual void Changed(int Code);
};

class TNamedObject : public TRepObject {
public:
    explicit TNamedObject(uint8_t ALanguage) : Language(ALanguage) {}

    // Named part of the record: Name, Language.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    virtual void SetName(const std::string& Text);
    virtual std::string GetName() const;
    virtual std::string GetDisplayText(int Style) const;
    virtual std::string GetDeclarationText(int Options) const;

    // A name listed in a sorted model list is its key: change it only
    // through the list's own operations.
    std::string Name;
    uint8_t Language;

protected:
    void ReadNamedPart(TStream* Stream);
    void ReadNamedPart(mirvane::model::TRecordReader& In);
    void WriteNamedPart(TStream* Stream) const;
};

class TCodeObject : public TNamedObject {
public:
    explicit TCodeObject(uint8_t ALanguage) : TNamedObject(ALanguage) {}

    // Code part of the record: named part and the four positions; a loaded
    // object is valid and its records are reset.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;

    void SetPositions(int32_t AStartPos, int32_t AStartLine, int32_t AEndPos, int32_t AEndLine) {
        StartPos = AStartPos;
        StartLine = AStartLine;
        EndPos = AEndPos;
        EndLine = AEndLine;
    }
    void SetValid(uint8_t Mark) { Valid = Mark; }

    // The mark first: it fills the padding behind Language, which keeps
    // every member object 8 bytes smaller.
    uint8_t Valid = 1;  // 1 found by the latest parse, 0 stale
    int32_t StartLine = -1;
    int32_t EndLine = -1;
    int32_t StartPos = -1;
    int32_t EndPos = -1;

protected:
    void ReadCodePart(TStream* Stream);
    void ReadCodePart(mirvane::model::TRecordReader& In);
    void WriteCodePart(TStream* Stream) const;
};
