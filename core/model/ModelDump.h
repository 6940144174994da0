// The text dump of a class model: one line per class (kind, name,
// ancestors, file and line) with its members indented beneath (visibility,
// kind, text, a property's index parameters and specifiers, line), then the
// global routines. Everything comes in a stable order: classes by file,
// line and name, members by line and position (fields of one declaration
// in their order there, read from the class's file), then name. Paths are
// shown relative to a base folder.
//
// mvdump prints it (and its JSON form from the same pieces); tests compare
// the model a parse run made with it.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TClasslist;
class TCommonClassList;
class TClassDescription;
class TFieldDescription;
class TMethodDescription;
class TProcDescription;

namespace mirvane::model {

class TModelDump {
public:
    // Base: the folder paths are shown relative to (empty: full paths).
    explicit TModelDump(const TClasslist* Model, std::string Base = {});

    struct Member {
        int32_t Line, Pos;
        int32_t Order;  // among fields of one declaration; -1 for the others
        std::string Name, Visibility, Kind, Text;
        std::vector<std::string> Directives;
        std::string Message;
        const TFieldDescription* Field = nullptr;
    };

    // A view into Full: a dump shows hundreds of thousands of them.
    std::string_view Shown(const std::string& Full) const;
    std::vector<Member> MembersOf(const TClassDescription* Class) const;
    std::vector<const TClassDescription*> Sorted(const TCommonClassList* List) const;
    std::vector<const TProcDescription*> SortedRoutines() const;
    void PrintText(std::ostream& Out) const;
    std::string Text() const;

    static std::string Word(void (*Fn)(uint8_t, std::string&), uint8_t Code);
    static std::string VisibilityText(uint8_t Visibility, uint8_t Language);
    static std::vector<std::string> DirectiveWords(uint16_t Directives, uint8_t Language);
    // A property as its line shows it: the name with its index parameters
    // and the type as the language writes them, then the specifiers.
    static std::string PropertyText(const TFieldDescription* Field);
    // The same text appended to Out.
    static void AppendPropertyText(std::string& Out, const TFieldDescription* Field);

    const TClasslist* Model() const { return FModel; }

private:
    // A member's place in its class, for the order of the dump.
    struct Place {
        int32_t Line, Pos, Order;
        const std::string* Name;
        const TFieldDescription* Field;
        const TMethodDescription* Method;
    };
    std::vector<Place> PlacesOf(const TClassDescription* Class) const;
    // The words of a visibility and of a method kind, each made once a dump.
    const std::string& CachedVisibility(uint8_t Visibility, uint8_t Language) const;
    const std::string& CachedMethodKind(uint8_t Kind) const;
    // A member's directives as its line shows them behind its text
    // (" [virtual] [override]"), made once a dump for each set.
    const std::string& CachedDirectives(uint16_t Directives, uint8_t Language) const;
    void PrintClass(std::ostream& Out, const TClassDescription* Class, int Depth) const;
    // Fields of one declaration ("TPoint FTopLeft, FBottomRight;") share
    // their positions; where each name stands in the class's file keeps
    // them in the order written.
    void NoteFieldOrder(const TClassDescription* Class) const;
    const std::string& FileText(const std::string& FileName) const;

    const TClasslist* FModel;
    std::string FBase;
    std::string FBaseFolder;  // FBase with its trailing separator
    mutable std::unordered_map<const TFieldDescription*, int32_t> FFieldOrder;
    // The file read last (classes come file by file).
    mutable std::string FTextFile;
    mutable std::string FText;
    mutable bool FTextRead = false;
    mutable std::string FLine;  // the line being printed
    mutable std::unordered_map<uint16_t, std::string> FVisibilityWords;
    mutable std::unordered_map<uint8_t, std::string> FKindWords;
    mutable std::unordered_map<uint32_t, std::string> FDirectiveTexts;
};

}  // namespace mirvane::model
