#include "core/project/CodeTemplates.h"

#include <initializer_list>

namespace {

TCodeTemplate Make(const char* Name, std::initializer_list<const char*> Names, const char* Text,
                   std::initializer_list<const char*> Samples, const char* Description) {
    TCodeTemplate t;
    t.Name = Name;
    t.Count = static_cast<int32_t>(Names.size());
    size_t i = 0;
    for (const char* n : Names) t.Names[i++] = n;
    i = 0;
    for (const char* s : Samples) t.Samples[i++] = s;
    t.Text = Text;
    t.Description = Description;
    return t;
}

}  // namespace

const std::array<TCodeTemplate, 12> TCODEBUILD_PASCAL_TEMPLATES = {
    Make("Visibility Specifier", {"VISIBILITYSPECIFIER"}, "      %VISIBILITYSPECIFIER%", {"public"},
         "Template used to build a visibility specifier."),
    Make("Method parameter", {"PARAMKIND", "NAME", "COLON", "TYPE", "INITIALIZER"},
         "%PARAMKIND$ %NAME%%COLON% $TYPE% $INITIALIZER%", {"var", "Params", ":", "TCreateParams", ""},
         "Template used to build a single parmeters in method parameter lists."),
    Make("Field Declaration", {"NAME", "TYPE", "CLASSNAME"}, "        %NAME%: %TYPE%;",
         {"FInputString", "string", "TInputDialog"}, "Template used to build a field declaration."),
    Make("Property Declaration",
         {"NAME", "BRACKETOPEN", "ARRAY", "BRACKETCLOSE", "COLON", "TYPE", "SPECIFIERS", "CLASSNAME"},
         "        property %NAME%$BRACKETOPEN$%ARRAY%$BRACKETCLOSE$%COLON% $TYPE% $SPECIFIERS%;",
         {"InputString", "", "", "", ":", "string", "read FInputString write FInputString", "TInputDialog"},
         "Template used to build a property declaration."),
    Make("Procedure declaration", {"METHODTYPE", "NAME", "PAROPEN", "PARAMS", "PARCLOSE", "DIRECTIVES", "CLASSNAME"},
         "        %METHODTYPE% %NAME%$PAROPEN%%PARAMS%%PARCLOSE$; $DIRECTIVES%",
         {"procedure", "CreateParams", "(", "var Params: TCreateParams", ")", "override", "TInputDialog"},
         "Template used to build a declaration of a procedure."),
    Make("Function declaration",
         {"METHODTYPE", "NAME", "PAROPEN", "PARAMS", "PARCLOSE", "RESULTTYPE", "DIRECTIVES", "CLASSNAME"},
         "        %METHODTYPE% %NAME%$PAROPEN%%PARAMS%%PARCLOSE$: %RESULTTYPE%; $DIRECTIVES%",
         {"function", "Execute", "(", "msg: string", ")", "string", "virtual", "TInputDialog"},
         "Template used to build a declaration of a function."),
    Make("Procedure implementation",
         {"METHODTYPE", "CLASSNAME", "NAME", "PAROPEN", "PARAMS", "PARCLOSE", "IMPLEMENTATION"},
         "%METHODTYPE% %CLASSNAME%.%NAME%$PAROPEN%%PARAMS%%PARCLOSE$;\r\nbegin\r\n%IMPLEMENTATION%\r\nend;\r\n",
         {"procedure", "TInputDialog", "CreateParams", "(", "var Params: TCreateParams", ")", "DoWhatIWant;"},
         "Template used to build a implementation of a procedure."),
    Make("Function implementation",
         {"METHODTYPE", "CLASSNAME", "NAME", "PAROPEN", "PARAMS", "PARCLOSE", "RESULTTYPE", "IMPLEMENTATION"},
         "%METHODTYPE% %CLASSNAME%.%NAME%$PAROPEN%%PARAMS%%PARCLOSE$: %RESULTTYPE%;\r\nbegin\r\n%IMPLEMENTATION%\r\n"
         "end;\r\n",
         {"function", "TInputDialog", "Execute", "(", "msg: string", ")", "string", "result := '';"},
         "Template used to build a implementation of a function."),
    Make("Property Get code", {"FIELDNAME"}, "    result := %FIELDNAME%;", {"FInputString"},
         "Template used to build the implementation of a property get method."),
    Make("Property Set code", {"FIELDNAME"},
         "    if (%FIELDNAME% <> Value) then begin\r\n        %FIELDNAME% := Value;\r\n    end;", {"FInputString"},
         "Template used to build the implementation of a property set method."),
    Make("Method Call", {"NAME", "PAROPEN", "PARAMS", "PARCLOSE"}, "    inherited $NAME%$PAROPEN%%PARAMS%%PARCLOSE$;",
         {"CreateParams", "(", "Params", ")"}, "Template used to build a method call."),
    Make("Description block", {"SYMBOLNAME", "DESCRIPTION"},
         "//MV_Desc_Begin(%SYMBOLNAME%)\r\n{%DESCRIPTION%}\r\n//MV_Desc_End",
         {"TList.Count", "Property Count returns the count of items that are currently stored by the list object."},
         "Template used to build a description block."),
};

const std::array<TCodeTemplate, 14> TCODEBUILD_CPP_TEMPLATES = {
    Make("Visibility Specifier", {"VISIBILITYSPECIFIER"}, "%VISIBILITYSPECIFIER%:", {"public"},
         "Template used to build a visibility specifier."),
    Make("Field Declaration", {"NAME", "TYPE", "CLASSNAME"}, "    %TYPE% %NAME%;", {"i_Counter", "int", "TList"},
         "Template used to build a field declaration."),
    Make("Property Declaration", {"NAME", "TYPE", "CLASSNAME", "SPECIFIERS", "ARRAY"},
         "    __property $TYPE% %NAME%%ARRAY% $SPECIFIERS%;",
         {"Count", "int", "TList", "read = GetCount, write = SetCount", ""},
         "Template used to build a property declaration."),
    Make("Property Get code", {"IMPLEMENTATION"}, "return %IMPLEMENTATION%;", {"FCount"},
         "Template used to build the implementation of a property get method."),
    Make("Property Set code", {"IMPLEMENTATION"}, "%IMPLEMENTATION% = value;", {"FCount"},
         "Template used to build the implementation of a property set method."),
    Make("Method parameter", {"PARAMTYPE", "NAME", "PARAMARRAY", "INITIALIZER"},
         "%PARAMTYPE% $NAME%%PARAMARRAY% $INITIALIZER%", {"int*", "i", "[2]", "= NULL"},
         "Template used to build a single parmeters in method parameter lists."),
    Make("Method declaration", {"NAME", "PARAMS", "RESULTTYPE", "DIRECTIVES", "EXTENDEDDIRS", "CLASSNAME", "VIRTUAL"},
         "    %VIRTUAL$ %RESULTTYPE$ %DIRECTIVES$ %NAME%(%PARAMS%) $EXTENDEDDIRS%;",
         {"GetMember", "int index", "int", "__fastcall", "const", "TList", "virtual"},
         "Template used to build a declaration of a method."),
    Make("Implicit inline method",
         {"NAME", "PARAMS", "RESULTTYPE", "DIRECTIVES", "EXTENDEDDIRS", "CLASSNAME", "IMPLEMENTATION", "VIRTUAL"},
         "    %VIRTUAL$ %RESULTTYPE$ %DIRECTIVES$ %NAME%(%PARAMS%) $EXTENDEDDIRS%\r\n    {\r\n        %IMPLEMENTATION%\r\n"
         "    }",
         {"GetMember", "int index", "int", "__fastcall", "const", "TList", "return FCount[index];", "virtual"},
         "Template used to build a declaration of a method that is implicitly inline."),
    Make("Method implementation",
         {"NAME", "PARAMS", "RESULTTYPE", "DIRECTIVES", "EXTENDEDDIRS", "CLASSNAME", "IMPLEMENTATION"},
         "%RESULTTYPE$ %DIRECTIVES$ %CLASSNAME%::%NAME%(%PARAMS%) $EXTENDEDDIRS%\r\n{\r\n    %IMPLEMENTATION%\r\n}\r\n",
         {"GetMember", "int index", "int", "__fastcall", "const", "TList", "return FCount[index];"},
         "Template used to build the implementation of a method."),
    Make("Message map begin", {}, "    BEGIN_MESSAGE_MAP", {}, "Template used to build the beginning of a message map."),
    Make("Message handler block", {"MESSAGE_ID", "MESSAGE_TYPE", "MESSAGE_HANDLER"},
         "        VCL_MESSAGE_HANDLER(%MESSAGE_ID%, %MESSAGE_TYPE%, %MESSAGE_HANDLER%)",
         {"WM_GETMINMAXINFO", "TWMMinMaxInfo", "WMGetMinMaxInfo"},
         "Template used to build a message handler within a message map."),
    Make("Message map end", {"BASECLASS"}, "    END_MESSAGE_MAP(%BASECLASS%)", {"TCustomControl"},
         "Template used to build the end of a message map."),
    Make("Description block", {"SYMBOLNAME", "DESCRIPTION"},
         "//MV_Desc_Begin(%SYMBOLNAME%)\r\n/*%DESCRIPTION%*/\r\n//MV_Desc_End",
         {"TList.Count", "Property Count returns the count of items that are currently stored by the list object."},
         "Template used to build a description block."),
    Make("Method Call", {"BASECLASS", "NAME", "PARAMS"}, "%BASECLASS%::%NAME%(%PARAMS%);",
         {"TWinControl", "CreateParams", "Params"}, "Template used to build a method call."),
};

void TCodeBuilder::Replace(const std::string& Name, const std::string& Value) {
    static const char* const kForms[4][2] = {{"%", "%"}, {"$", "%"}, {"%", "$"}, {"$", "$"}};
    std::string upperValue = AnsiUpperCase(Value);
    for (const auto& delimiters : kForms) {
        std::string form = AnsiUpperCase(delimiters[0] + Name + delimiters[1]);
        if (upperValue.find(form) != std::string::npos) continue;
        bool dropBefore = Value.empty() && delimiters[0][0] == '$';
        bool dropAfter = Value.empty() && delimiters[1][0] == '$';
        size_t from = 0;
        for (;;) {
            size_t at = AnsiUpperCase(Text).find(form, from);
            if (at == std::string::npos) break;
            std::string before = Text.substr(0, at);
            std::string after = Text.substr(at + form.size());
            if (dropBefore && !before.empty() && before.back() == ' ') before.pop_back();
            if (dropAfter && !after.empty() && after.front() == ' ') after.erase(0, 1);
            Text = before + Value + after;
            // Text the value completes with its neighbours is not a
            // placeholder of the template: go on behind the value.
            from = before.size() + Value.size();
        }
    }
}

void BuildCode(const TCodeTemplate& Template, const std::vector<std::string>& Values, std::string& Result) {
    TCodeBuilder builder(Template.Text);
    int count = Template.Count < 0 ? 0 : (Template.Count > 10 ? 10 : Template.Count);
    for (int i = 0; i < count; ++i) {
        const std::string& name = Template.Names[static_cast<size_t>(i)];
        if (name.empty()) continue;
        builder.Replace(name, static_cast<size_t>(i) < Values.size() ? Values[static_cast<size_t>(i)] : std::string());
    }
    Result = builder.Text;
}

void BuildCode(const TCodeTemplate& Template, const TStrings* Values, std::string& Result) {
    std::vector<std::string> values;
    if (Values)
        for (int i = 0; i < Values->Count(); ++i) values.push_back(Values->Strings(i));
    BuildCode(Template, values, Result);
}
