/*
 * Finds where classes, fields, methods and routines stand in source text, either from positions
 * stored in their descriptions or by searching the text anew. The searches for implementations
 * meet in FindIn, which answers from the stored values or hands the stream's text to Locate, where
 * the member's language picks the finder. The variants that take a file name first copy the file
 * into a memory stream and then use the stream variants. Lines and offsets travel through the same
 * code, told apart by the Position flag, and -1 stands for not found.
 */
#include "core/source/Locators.h"

#include <memory>

#include "core/model/ClassDescription.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/source/CodeFinder.h"
#include "core/source/EditorStreams.h"
#include "vcl/Classes.h"

namespace {

// The stream's bytes; the string's own terminator is the NUL the finders
// read behind the text. A memory stream keeps its position.
std::string TextOf(TStream* Stream) {
    if (!Stream) return {};
    // Memory streams are read in place whatever their position, so it does not matter where a copy
    // into one left off.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream)) {
        const int64_t size = memory->Size();
        if (size <= 0 || !memory->Memory()) return {};
        return std::string(static_cast<const char*>(memory->Memory()), static_cast<size_t>(size));
    }
    return StreamText(Stream);
}

// The finders take a 32-bit length, so a longer text is cut at INT32_MAX instead of wrapping to a
// wrong value.
int32_t LengthOf(const std::string& Text) {
    return Text.size() > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(Text.size());
}

// The wanted parameters: only an overloaded name needs them.
const TParameterList* WantedParameters(bool Overloaded, TMethodDescription* Member) {
    // A null list means that the name alone is searched for.
    return Overloaded ? Member->Parameters.get() : nullptr;
}

// Line or offset of Member's implementation in Text, or -1.
int32_t Locate(const std::string& Text, TClassDescription* Class, TMethodDescription* Member, bool Position) {
    // This branch searches by name only, with no parameter list passed on. The other one adds the
    // parameters when the name is overloaded.
    if (Member->Language == 0) {
        TPascalCodeFinder finder;
        finder.SetText(Text.c_str(), LengthOf(Text));
        if (Class)
            return Position ? finder.FindMethodImplementationPosition(Class->Name, Member->Name)
                            : finder.FindMethodImplementationLine(Class->Name, Member->Name);
        return Position ? finder.FindRoutineImplementationPosition(Member->Name)
                        : finder.FindRoutineImplementationLine(Member->Name);
    }
    if (Member->Language == 1) {
        TCppCodeFinder finder;
        finder.SetText(Text.c_str(), LengthOf(Text));
        if (Class) {
            const bool overloaded = Class->Methods && Class->Methods->IsOverloadedName(Member->Name);
            const TParameterList* wanted = WantedParameters(overloaded, Member);
            return Position ? finder.FindMethodImplementationPosition(Class->Name, Member->Name, wanted)
                            : finder.FindMethodImplementationLine(Class->Name, Member->Name, wanted);
        }
        // Outside a class, the list that tells whether a name is overloaded belongs to
        // TProcDescription, so a member of another type cannot be searched for here.
        auto* routine = dynamic_cast<TProcDescription*>(Member);
        if (!routine) return -1;
        const bool overloaded = routine->RoutineList && routine->RoutineList->IsOverloadedName(Member->Name);
        const TParameterList* wanted = WantedParameters(overloaded, Member);
        return Position ? finder.FindFunctionImplementationPosition(Member->Name, wanted)
                        : finder.FindFunctionImplementationLine(Member->Name, wanted);
    }
    return -1;
}

bool FindIn(TStream* Stream, bool UseStored, TClassDescription* Class, int32_t& Result, TMethodDescription* Member,
            bool Position) {
    Result = -1;
    if (!Member) return false;
    // Stored values are handed over unchecked and the stream is not touched, so it may be null in
    // this mode.
    if (UseStored) {
        Result = Position ? Member->StartPos : Member->StartLine;
        return true;
    }
    // Tested before TextOf, so that no text is copied for a language without a finder.
    if (Member->Language != 0 && Member->Language != 1) return false;
    Result = Locate(TextOf(Stream), Class, Member, Position);
    return Result != -1;
}

}  // namespace

bool FindClassDeclarationLine(const std::string&, TClassDescription* Class, int32_t& Line) {
    // The answer is true even without a class, so callers have to look at Line for -1.
    Line = Class ? Class->StartLine : -1;
    return true;
}

bool FindFieldDeclarationLine(const std::string&, TClassDescription*, TFieldDescription* Field, int32_t& Line) {
    Line = Field ? Field->StartLine : -1;
    return true;
}

bool FindImplementationLine(TStream* Stream, bool UseStored, TClassDescription* Class, int32_t& Line,
                            TMethodDescription* Member) {
    return FindIn(Stream, UseStored, Class, Line, Member, false);
}

bool FindImplementationPosition(TStream* Stream, bool UseStored, TClassDescription* Class, int32_t& Offset,
                                TMethodDescription* Member) {
    return FindIn(Stream, UseStored, Class, Offset, Member, true);
}

bool FindImplementationLineInFile(const std::string& FileName, TClassDescription* Class,
                                  TMethodDescription* Member, int32_t& Line) {
    TMemoryStream stream;
    try {
        CopyFileTextToStream(FileName, &stream);
    } catch (const Exception&) {
        // Clearing also drops whatever was copied before the exception; the search then runs on an
        // empty text.
        stream.Clear();  // unreadable: an empty text finds nothing
    }
    return FindImplementationLine(&stream, false, Class, Line, Member);
}

bool FindImplementationInFiles(std::string& FileName, TStrings* Files, bool UseStored, int32_t& Line,
                               TMethodDescription* Member, TClassDescription* Class) {
    if (UseStored) {
        Line = Member ? Member->StartLine : -1;
        return true;
    }
    // FileName is searched first, then Files in order, and the first hit wins. FileName changes
    // only when the hit is in one of Files; after a failure it still holds the caller's name, and
    // Line is -1.
    if (FindImplementationLineInFile(FileName, Class, Member, Line)) return true;
    if (Files)
        for (int i = 0; i < Files->Count(); ++i) {
            const std::string name = Files->Strings(i);
            if (FindImplementationLineInFile(name, Class, Member, Line)) {
                FileName = name;
                return true;
            }
        }
    return false;
}

int32_t FindPascalGlobalInsertPosition(TStream* Stream) {
    if (!Stream || Stream->Size() <= 0) return -1;
    // TextOf does not move a memory stream, so this call is what leaves one at its start.
    Stream->SetPosition(0);
    const std::string text = TextOf(Stream);
    TPascalCodeFinder finder;
    finder.SetText(text.c_str(), LengthOf(text));
    return finder.FindGlobalInsertPosition(true);
}

int32_t FindPascalTokenLine(TStream* Stream, const std::string& Word) {
    if (!Stream || Stream->Size() <= 0) return -1;
    // Unlike FindPascalGlobalInsertPosition, this leaves a memory stream at the position it had.
    const std::string text = TextOf(Stream);
    TPascalTFinder finder;
    finder.SetText(text.c_str(), LengthOf(text));
    return finder.FindTokenLine(Word);
}

int32_t FindPascalTokenLineInFile(const std::string& FileName, const std::string& Word) {
    TMemoryStream stream;
    try {
        // Takes the text from the edit buffer, which opens the file in the IDE if need be, while
        // FindImplementationLineInFile reads an unopened file from the disk. If the IDE gives no
        // text, the stream stays empty and the result is -1.
        CopyEditorBufferToStream(FileName, &stream);
    } catch (const Exception&) {
        stream.Clear();
    }
    return FindPascalTokenLine(&stream, Word);
}
