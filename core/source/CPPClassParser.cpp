/*
 * Fills one class's model entry from the tokens of its body. The inherited Parse hands the current
 * token to ParseToken and then steps once, so a handler must leave the shared cursor on the last
 * token it used, not behind it. ParseToken sorts by token kind: section labels change Visibility,
 * which the members read after them are given, and the body's "}" sets Terminated, which ends
 * Parse. ScanDeclaration from the base class splits a member into type, name and parameters before
 * ParseMember stores it.
 */
#include "core/source/CPPClassParser.h"

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "vcl/SysUtils.h"

namespace {

constexpr int32_t kClass = CPPKeyword("class");
constexpr int32_t kStruct = CPPKeyword("struct");
constexpr int32_t kAutomated = CPPKeyword("__automated");
constexpr int32_t kPrivate = CPPKeyword("private");
constexpr int32_t kProtected = CPPKeyword("protected");
constexpr int32_t kPublic = CPPKeyword("public");
constexpr int32_t kPublished = CPPKeyword("__published");
constexpr int32_t kProperty = CPPKeyword("__property");
constexpr int32_t kFriend = CPPKeyword("friend");
constexpr int32_t kEnum = CPPKeyword("enum");
constexpr int32_t kTypedef = CPPKeyword("typedef");
constexpr int32_t kUnion = CPPKeyword("union");
constexpr int32_t kUsing = CPPKeyword("using");
constexpr int32_t kTemplate = CPPKeyword("template");
constexpr int32_t kConst = CPPKeyword("const");
constexpr int32_t kDefault = CPPKeyword("default");
constexpr int32_t kRBrace = CPPSymbol("}");
constexpr int32_t kLBrace = CPPSymbol("{");
constexpr int32_t kBraces = CPPSymbol("{}");
constexpr int32_t kLParen = CPPSymbol("(");
constexpr int32_t kLBracket = CPPSymbol("[");
constexpr int32_t kBrackets = CPPSymbol("[]");
constexpr int32_t kSemicolon = CPPSymbol(";");
constexpr int32_t kComma = CPPSymbol(",");
constexpr int32_t kColon = CPPSymbol(":");
constexpr int32_t kAssign = CPPSymbol("=");

TPositionRecord Range(int32_t StartPos, int32_t StartLine, int32_t EndPos, int32_t EndLine) {
    TPositionRecord r;
    r.StartLine = StartLine;
    r.EndLine = EndLine;
    r.StartPos = StartPos;
    r.EndPos = EndPos;
    return r;
}

}  // namespace

// Parent lends its tokenizer, so reading goes on at the parent's cursor. AParsedClass must have
// its Kind set already, since that picks the first visibility; a template starts private like a
// class.
TCPPClassParser::TCPPClassParser(TCPPBaseParser* Parent, const std::string& AFileName, TClasslist* AClassList,
                                 TClassDescription* AParsedClass)
    : TCPPClassFinderParser(Parent, AFileName, AClassList), ParsedClass(AParsedClass),
      Visibility(AParsedClass->Kind == ckStruct ? vsPublic : vsPrivate) {}

TCPPClassParser::~TCPPClassParser() = default;

// Both tests are needed: a class can hold a TPositionInfo from an earlier parse while this one
// records nothing.
bool TCPPClassParser::Recording() const { return RecordPositions && ParsedClass->PositionInfo != nullptr; }

void TCPPClassParser::ParseToken() {
    TCPPTokenizer& t = *FTokenizer;
    const int32_t kind = t.CurrentKind();
    // Template arguments belong to a class head right behind them. Any other token drops them, so
    // in "template <class T> void Run(); class TFoo {" TFoo stays an ordinary class.
    if (kind != kClass) TemplatePending = false;
    if (CPPDirectiveKinds.Contains(kind)) {
        SkipDirectiveLine();
        return;
    }
    if (IsKnownMacro()) {
        if (!Recording()) {
            SkipMacroCall();
            return;
        }
        // Name and start are read before SkipMacroCall moves the cursor. The end is where it
        // stops: the last argument list's ")", or the name itself if there is no list.
        const std::string name(CurrentView());
        const int32_t startPos = t.CurrentStart();
        const int32_t startLine = t.Line;
        SkipMacroCall();
        if (TPositionInfo::IsMarkerName(name))
            ParsedClass->PositionInfo->SetMarker(name, Range(startPos, startLine, t.CurrentStart(), t.Line));
        return;
    }
    switch (kind) {
    case kClass:
    case kStruct:
        // A null result means that no body was read, as for "class TFoo;", and there is nothing to
        // collect. Otherwise the cursor is already one token past the "}", which is where
        // ReadUntil starts: "struct P { int X; } A, *B;" gives the fields A and B, with the "*" in
        // B's type.
        if (TClassDescription* nested = ParseClassHead(ParsedClass, kind == kClass ? ckClass : ckStruct)) {
            // Declarators behind the "}" are fields of the nested type.
            std::string declarators;
            ReadUntil(kSemicolon, declarators);
            declarators = Trim(declarators);
            if (!declarators.empty())
                AddDeclaratorFields(ParsedClass, declarators, nested->Name, Visibility, nested->StartPos,
                                    nested->StartLine, t.CurrentStart(), t.Line);
        }
        // Needed although ParseToken clears the flag too, since "class" is the kind it spares: in
        // "template <class T> class A; class B {", B must not become a template.
        TemplatePending = false;
        return;
    case kAutomated:
    case kPrivate:
    case kProtected:
    case kPublic:
    case kPublished:
        ParseVisibility();
        return;
    case kProperty:
        ParseProperty();
        return;
    case kFriend:
    case kEnum:
    case kTypedef:
    case kUnion:
    case kUsing:
        // Both stops are wanted: "enum E { X };" ends on its "}" and the ";" then comes as an
        // empty member, while "friend class T;" ends on the ";".
        SkipToOneOf({kRBrace, kSemicolon});
        return;
    case kTemplate:
        ParseTemplate();
        return;
    case kRBrace:
        // Parse steps once more before it sees Terminated. EndPos and EndLine replace the end that
        // the class head set provisionally.
        Terminated = true;
        ParsedClass->EndPos = t.CurrentStart();
        ParsedClass->EndLine = t.Line;
        return;
    case kLBrace:
        SkipBalanced(kLBrace);
        return;
    case kSemicolon:
        return;
    default:
        ParseMember();
        return;
    }
}

void TCPPClassParser::ParseVisibility() {
    TCPPTokenizer& t = *FTokenizer;
    uint8_t visibility;
    switch (t.CurrentKind()) {
    case kPublic: visibility = vsPublic; break;
    case kProtected: visibility = vsProtected; break;
    case kPublished: visibility = vsPublished; break;
    case kAutomated: visibility = vsAutomated; break;
    default: visibility = vsPrivate; break;
    }
    const int32_t startPos = t.CurrentStart();
    const int32_t startLine = t.Line;
    t.Next();
    if (t.CurrentKind() != kColon) return;
    Visibility = visibility;
    if (Recording())
        ParsedClass->PositionInfo->Sections[visibility] = Range(startPos, startLine, t.CurrentStart(), t.Line);
}

void TCPPClassParser::ParseMember() {
    TCPPTokenizer& t = *FTokenizer;
    TCPPDeclaration d;
    // "int Get(int I) const;" comes back with type "int", name "Get", parameter text "int I" and
    // the cursor on ")". What follows the ")" is read here, not by the scan.
    ScanDeclaration(d, true);
    std::string type = Trim(d.TypeText);
    std::string name = Trim(d.Name);

    if (d.IsFunction && !name.empty()) {
        uint8_t kind = mkFunction;
        if (d.IsOperator) {
            kind = mkOperator;
        } else if (name == ParsedClass->Name) {
            // The scan notes "~" apart from the name, so constructor and destructor both match the
            // class name and the mark is put back here.
            if (d.Tilde) {
                kind = mkDestructor;
                name = "~" + name;
            } else {
                kind = mkConstructor;
            }
        }
        TMethodDescription* method;
        {
            TParameterList params(lgCpp);
            ParseParameterText(d.ParamText, params);
            method = AddMethod(ParsedClass->Methods.get(), name, std::move(params), kind, Visibility, type);
        }
        uint16_t directives = 0;
        ApplyModifiers(directives, d.Modifiers);

        // Steps on unless that reaches the body's "}": a declaration without
        // its ";" (a macro call, say) must not swallow it.
        auto stepBeforeBrace = [this, &t] {
            const TCPPCursor before = SaveCursor();
            t.Next();
            if (t.CurrentKind() != kRBrace) return true;
            RestoreCursor(before);
            return false;
        };
        bool open = t.CurrentKind() == kSemicolon || stepBeforeBrace();  // past ")" or "()"
        if (open && t.CurrentKind() == kConst) {
            directives |= mdConst;
            open = stepBeforeBrace();
        }
        const int32_t next = open ? t.CurrentKind() : tkEnd;
        if (next == kColon) {
            // A constructor's initialiser list, then its body.
            directives |= mdImplicitInline;
            if (SkipToOneOf({kLBrace, kBraces}) == kLBrace) SkipBalanced(kLBrace);
        } else if (next == kLBrace || next == kBraces) {
            directives |= mdImplicitInline;
            if (next == kLBrace) SkipBalanced(kLBrace);
        } else if (next == kAssign) {
            t.Next();
            SkipToOneOf({kSemicolon});
            directives |= mdAbstract;
        }
        if (open && t.CurrentKind() == kLParen) SkipBalanced(kLParen);  // a throw(...) list
        // The rest of the declaration is read even when AddMethod returned nothing, so that the
        // next member starts at the right token.
        if (!method) return;
        Touch(ParsedClass, method);
        // Assigned, not or-ed, so an entry known from an earlier parse loses bits that no longer
        // apply.
        method->Directives = directives;
        method->SetPositions(d.StartPos, d.StartLine, t.CurrentStart(), t.Line);
        if (Recording())
            ParsedClass->PositionInfo->MethodEnds[Visibility] =
                Range(d.StartPos, d.StartLine, t.CurrentStart(), t.Line);
        return;
    }

    if (type.empty() || name.empty()) return;  // a lone type or a stray token
    if (d.IsList) {
        AddDeclaratorFields(ParsedClass, name, type, Visibility, d.StartPos, d.StartLine, t.CurrentStart(), t.Line);
    } else {
        TFieldDescription* field = ParsedClass->Fields->AddField(name, lgCpp, Visibility, type);
        Touch(ParsedClass, field);
        field->SetPositions(d.StartPos, d.StartLine, t.CurrentStart(), t.Line);
        field->Suffix = d.ArraySuffix;
        field->IsProperty = 0;
        field->PropertyInfo.reset();
    }
    if (Recording())
        ParsedClass->PositionInfo->FieldEnds[Visibility] = Range(d.StartPos, d.StartLine, t.CurrentStart(), t.Line);
}

// An identifier is held in name and moves to type when more type text or another identifier comes;
// the one left at the end is the property's name. In "__property TColor Color = {read=FColor};",
// Color pushes TColor into type and stays as the name.
void TCPPClassParser::ParseProperty() {
    TCPPTokenizer& t = *FTokenizer;
    const int32_t startPos = t.CurrentStart();
    const int32_t startLine = t.Line;
    TPropertyDescription info;
    std::string type;
    std::string name;
    std::string index;
    bool separator = false;
    bool equals = false;
    auto holdToType = [&type, &name] {
        type += name;
        name.clear();
    };
    auto appendToType = [&type, &separator](std::string_view Text) {
        if (separator) type += ' ';
        type.append(Text);
    };
    t.Next();
    for (;;) {
        const int32_t kind = t.CurrentKind();
        if (kind == tkEnd || kind == kSemicolon) break;
        if (kind == tkBlanks || kind == tkLineBreak) {
            separator = true;
            AdvanceSeparating();
            continue;
        }
        const std::string_view text = CurrentView();
        if (CPPTypeKinds.Contains(kind)) {
            holdToType();
            appendToType(text);
        } else if (kind == cppIdentifier) {
            holdToType();
            name.assign(separator ? " " : "");
            name.append(text);
        } else if (kind == kBrackets) {
            index += "[]";
        } else if (kind == kLBracket) {
            // Groups keep their brackets here: "[int X][int Y]" becomes "int X][int Y" once the
            // outer pair is taken off below.
            index += '[';
            CollectBalanced(kLBracket, &index);
            index += ']';
        } else if (kind == kAssign) {
            equals = true;
        } else if (kind == kLBrace && equals) {
            ReadPropertySpecifiers(&info);
        } else {
            holdToType();
            appendToType(text);
        }
        separator = AdvanceSeparating();
    }

    name = Trim(name);
    // An empty type is let through, unlike in ParseMember: "__property Color;" redeclares a
    // property by name alone.
    if (name.empty()) return;  // nothing that could be named
    TFieldDescription* field = ParsedClass->Fields->AddField(name, lgCpp, Visibility, Trim(type));
    Touch(ParsedClass, field);
    field->IsProperty = 1;
    if (!field->PropertyInfo) field->PropertyInfo = std::make_unique<TPropertyDescription>();
    field->PropertyInfo->Assign(&info);
    // The model keeps index parameters without their outer brackets (its
    // declaration texts add them).
    if (index.size() >= 2 && index.front() == '[' && index.back() == ']')
        field->PropertyInfo->Params = index.substr(1, index.size() - 2);
    else
        field->PropertyInfo->Params = index;
    field->Suffix.clear();
    field->SetPositions(startPos, startLine, t.CurrentStart(), t.Line);
    if (Recording())
        ParsedClass->PositionInfo->PropertyEnds[Visibility] = Range(startPos, startLine, t.CurrentStart(), t.Line);
}

// The first word after "{" or a comma is the key, the next one its value. For "read=FColor,
// write=SetColor", "read" and "FColor" set Info->Read, the comma clears key, and "write" starts
// over. A word without a value stores nothing. The cursor stays on "}" for the caller to step
// over.
void TCPPClassParser::ReadPropertySpecifiers(TPropertyDescription* Info) {
    TCPPTokenizer& t = *FTokenizer;
    std::string_view key;
    std::string_view value;
    t.Next();
    for (;;) {
        const int32_t kind = t.CurrentKind();
        if (kind == tkEnd || kind == kRBrace) return;
        // "default" is a keyword, not an identifier, so it has to be named to serve as a key.
        if (kind == cppIdentifier || kind == kDefault) {
            if (key.empty())
                key = CurrentView();
            else
                value = CurrentView();
        } else if (kind == kComma) {
            key = {};
        }
        if (!key.empty() && !value.empty()) {
            if (key == "read")
                Info->Read = value;
            else if (key == "write")
                Info->Write = value;
            else if (key == "stored")
                Info->Stored = value;
            else if (key == "default")
                Info->Default = value;
            else if (key == "index")
                Info->Index = value;
            value = {};
        }
        t.Next();
    }
}
