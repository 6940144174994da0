// The C++ class-body parser: reads one class or struct body, from the token
// after its "{" to the matching "}", and merges methods, fields, __property
// declarations, nested classes and visibility sections into the class's
// model entry. With positions recorded (the class has a TPositionInfo), it
// also stores where the last section label, field, property and method of
// each visibility and the message-map macros stand, for code insertion.
//
// A class head (TCPPClassFinderParser::ParseClassHead) creates it on the
// shared tokenizer, runs Parse and frees it; Parse stops one token past the
// closing "}".
#pragma once

#include <cstdint>
#include <string>

#include "core/source/CPPParser.h"

class TPropertyDescription;

class TCPPClassParser : public TCPPClassFinderParser {
public:
    // Visibility starts private, public for a struct.
    TCPPClassParser(TCPPBaseParser* Parent, const std::string& AFileName, TClasslist* AClassList,
                    TClassDescription* AParsedClass);
    ~TCPPClassParser() override;

    void ParseToken() override;
    // A visibility keyword; only a ":" behind it opens the section.
    void ParseVisibility();
    // A method or field declaration from the current token.
    void ParseMember();
    // From "__property" to its ";".
    void ParseProperty();
    // With the cursor on "{": read=, write=, stored=, default=, index=
    // values up to "}".
    void ReadPropertySpecifiers(TPropertyDescription* Info);

    TClassDescription* ParsedClass;  // not owned
    uint8_t Visibility;

private:
    bool Recording() const;
};
