/*
 * Builds the whole skeleton as one string by walking a tree with explicit stacks, so depth costs
 * heap rather than call stack. Export clears Text, sets Derived and then lets each requested part
 * append through Write; the part methods never clear, so the order of calls is the order of the
 * output. The declaration and implementation parts share one pre-order walk, ForEachExported,
 * while the hierarchy drawing has its own because it must carry a level with each node. Export
 * only returns the text; handing it to a file or the clipboard is a separate step, through the
 * sink that NewSkeletonSink picks.
 */
#include "views/SkeletonExporter.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassInfoFile.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "vcl/Clipbrd.h"
#include "vcl/ComCtrls.h"

namespace {

// A plain pointer, so a concatenation needs a std::string among its first two operands; this is
// why many Write calls below wrap their first literal.
constexpr const char* kCrLf = "\r\n";

}  // namespace

// ---------------------------------------------------------------------------
// Adapters and sinks

TClassDescription* TTreeNodeSkeletonAdapter::NodeClass(TSkeletonNode Node) const {
    auto* node = static_cast<TTreeNode*>(const_cast<void*>(Node));
    // The data must be null or point to a TObject. The dynamic_cast then answers null for an
    // object of another class, which the walks treat as a node without a class.
    return node ? dynamic_cast<TClassDescription*>(static_cast<TObject*>(node->Data())) : nullptr;
}

void TTreeNodeSkeletonAdapter::GetChildren(TSkeletonNode Node, std::vector<TSkeletonNode>& Out) const {
    auto* node = static_cast<TTreeNode*>(const_cast<void*>(Node));
    for (TTreeNode* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) Out.push_back(c);
}

void TSkeletonFileSink::Deliver(const std::string& Text) {
    mirvane::model::ReplaceFileContents(FileName, Text.data(), static_cast<int64_t>(Text.size()));
}

void TSkeletonClipboardSink::Deliver(const std::string& Text) { Clipboard()->SetAsText(Text); }

std::unique_ptr<TSkeletonSink> NewSkeletonSink(const std::string& FileName) {
    if (FileName == mirvane::skeleton::kClipboardTarget) return std::make_unique<TSkeletonClipboardSink>();
    return std::make_unique<TSkeletonFileSink>(FileName);
}

// ---------------------------------------------------------------------------
// TSkeletonExporter

std::string TSkeletonExporter::TreeLinePrefix(int Level, bool TreeLines) {
    // Levels below -1 are clamped, since a negative product cast to size_t would ask for a huge
    // string. Level 1 gives 8 blanks.
    if (!TreeLines) return std::string(static_cast<size_t>(Level < -1 ? 0 : (Level + 1) * 4), ' ');
    if (Level < 1) return {};
    std::string s;
    int columns = Level * 4;
    s.reserve(static_cast<size_t>(columns) + 4);
    // Column 1 and the columns up to 4 stay blank; bars fall on columns 5, 9 and so on. Level 1
    // gives four blanks and "|-- "; level 2 gives four blanks, a bar, three blanks and "|-- ".
    for (int i = 1; i <= columns; ++i) s += i > 1 && (i - 1) % 4 == 0 ? '|' : ' ';
    return s + "|-- ";
}

std::string TSkeletonExporter::UnitName(const std::string& FileName) {
    size_t slash = FileName.find_last_of("/\\");
    std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    // Searched after the folder is cut off, so a dot in a folder name does no harm:
    // "C:\my.dir\Forms.main.pas" gives "Forms". A name that starts with a dot gives an empty
    // string.
    size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int TSkeletonExporter::CountNodes(TSkeletonNode Node) const {
    if (!Node) return 0;
    std::vector<TSkeletonNode> work{Node};
    int seen = 0;
    while (!work.empty()) {
        TSkeletonNode n = work.back();
        work.pop_back();
        ++seen;
        // Relies on the adapter appending: one that cleared the vector would drop the nodes still
        // waiting. Order does not matter for counting.
        Nodes.GetChildren(n, work);
    }
    // The start node was counted too and is taken off here.
    return seen - 1;
}

void TSkeletonExporter::PushChildren(TSkeletonNode Node, std::vector<TSkeletonNode>& Work) const {
    size_t first = Work.size();
    Nodes.GetChildren(Node, Work);
    // Only the newly appended tail is reversed; the entries before it are waiting nodes whose
    // order is already right.
    std::reverse(Work.begin() + static_cast<std::ptrdiff_t>(first), Work.end());
}

void TSkeletonExporter::Step(TClassDescription* Class) {
    if (Progress) Progress->Step(Class->Name);
}

// Counts only when someone listens, as the count walks the whole subtree. It includes nodes
// without a class and ignores Derived, whereas Step runs once per class written, so the steps need
// not add up to the range.
void TSkeletonExporter::StartPart(const char* Message, TSkeletonNode Node) {
    if (Progress) Progress->Start(Message, CountNodes(Node));
}

std::string TSkeletonExporter::Export(TSkeletonNode Node, const std::string& FileName, bool ADerived,
                                      uint8_t Options) {
    using namespace mirvane::skeleton;
    // Lets one exporter be used repeatedly. A null node then returns an empty text, without even
    // the unit frame.
    Text.clear();
    Derived = ADerived;
    if (!Node) return Text;
    const bool unit = (Options & soUnit) != 0;
    if (unit) {
        Write("unit " + UnitName(FileName) + ";" + kCrLf + kCrLf + "interface" + kCrLf + kCrLf +
              "//add used units clause here (if necessary)" + kCrLf + "uses Windows;" + kCrLf + kCrLf + kCrLf + kCrLf);
    }
    if (Options & soHierarchy) {
        StartPart("Exporting Hierarchy", Node);
        Write(std::string("//Class Hierarchy") + kCrLf + "(*" + kCrLf);
        // Draws the whole subtree even when Derived is false. The drawing sits inside a Pascal
        // comment, so it can stand before the type section.
        ExportHierarchyTree(Node, 1, (Options & soTreeLines) != 0);
        Write(std::string("*)") + kCrLf + kCrLf + kCrLf + kCrLf);
    }
    if (unit) Write(std::string("type") + kCrLf + kCrLf);
    if (Options & soDeclarations) {
        StartPart("Exporting forward declarations", Node);
        Write(std::string("//Forward Declarations") + kCrLf + kCrLf);
        ExportForwardDeclarations(Node);
        Write(std::string(kCrLf) + kCrLf + kCrLf + "//Class Declarations" + kCrLf + kCrLf + kCrLf);
        StartPart("Exporting Declarations", Node);
        ExportClasses(Node, true, (Options & soAbstract) != 0);
        Write(std::string(kCrLf) + kCrLf + kCrLf);
    }
    if (unit) Write(std::string("implementation") + kCrLf + kCrLf + kCrLf);
    if (Options & soImplementations) {
        StartPart("Exporting Implementations", Node);
        Write(std::string("//Class Implementations") + kCrLf + kCrLf + kCrLf);
        ExportClasses(Node, false, false);
    }
    if (unit) Write(std::string(kCrLf) + "end." + kCrLf + kCrLf);
    return Text;
}

void TSkeletonExporter::ExportHierarchyTree(TSkeletonNode Node, int Level, bool TreeLines) {
    std::vector<std::pair<TSkeletonNode, int>> work{{Node, Level}};
    std::vector<TSkeletonNode> children;
    while (!work.empty()) {
        // Copies the pair, so both values outlive the pop_back.
        auto [node, level] = work.back();
        work.pop_back();
        // A node without a class writes no line and passes its own level on, so its children take
        // its place: under a classless root at level 1, the top classes are drawn at level 1 too.
        int childLevel = level;
        if (TClassDescription* c = Nodes.NodeClass(node)) {
            Write(TreeLinePrefix(level, TreeLines) + c->Name + kCrLf);
            Step(c);
            childLevel = level + 1;
        }
        children.clear();
        Nodes.GetChildren(node, children);
        // Pushed last first, so that the first child is popped next and its subtree is finished
        // before its sibling.
        for (size_t i = children.size(); i-- > 0;) work.emplace_back(children[i], childLevel);
    }
}

void TSkeletonExporter::ForEachExported(TSkeletonNode Node, const std::function<void(TClassDescription*)>& Visit) {
    std::vector<TSkeletonNode> work{Node};
    while (!work.empty()) {
        TSkeletonNode node = work.back();
        work.pop_back();
        if (TClassDescription* c = Nodes.NodeClass(node)) {
            Visit(c);
            Step(c);
        }
        // Without derived classes only the exported node itself.
        if (Derived) PushChildren(node, work);
    }
}

void TSkeletonExporter::ExportForwardDeclarations(TSkeletonNode Node) {
    ForEachExported(Node, [this](TClassDescription* c) { Write("    " + c->Name + " = class;" + kCrLf); });
}

void TSkeletonExporter::ExportClasses(TSkeletonNode Node, bool Declarations, bool Abstract) {
    ForEachExported(Node, [&](TClassDescription* c) {
        if (Declarations)
            ExportClassDeclaration(c, Abstract);
        else
            ExportClassImplementation(c);
    });
}

void TSkeletonExporter::ExportClassDeclaration(TClassDescription* Class, bool Abstract) {
    const bool pascal = Class->Language == lgPascal;
    if (pascal)
        Write("    " + Class->GetHeaderText() + kCrLf);
    else
        Write(Class->GetHeaderText() + kCrLf + "{" + kCrLf);
    // One pass per visibility groups the members into sections in this fixed order, whatever their
    // order in the class.
    for (uint8_t visibility : {vsPrivate, vsProtected, vsPublic, vsPublished, vsAutomated})
        ExportMemberDeclarations(Class, Abstract, visibility);
    if (pascal)
        Write(std::string("        end;") + kCrLf + kCrLf + kCrLf);
    else
        Write(std::string("}") + kCrLf);
}

void TSkeletonExporter::ExportMemberDeclarations(TClassDescription* Class, bool Abstract, uint8_t Visibility) {
    const bool pascal = Class->Language == lgPascal;
    const std::string sectionIndent = pascal ? "      " : "";
    const std::string suffix = pascal ? "" : ":";
    const std::string memberIndent = pascal ? "        " : "    ";
    bool section = false;
    // Writes the section heading on the first matching member only, so a visibility without
    // members leaves no trace.
    auto sectionLine = [&] {
        if (section) return;
        std::string word;
        VisibilityToStr(Visibility, Class->Language, word);
        Write(sectionIndent + word + suffix + kCrLf);
        section = true;
    };
    bool fields = false;
    for (int i = 0; i < Class->Fields->Count(); ++i) {
        TFieldDescription* f = Class->Fields->Items(i);
        // Fields and properties share one list; this pass takes the fields, the last one the
        // properties, which puts the methods between them.
        if (f->IsProperty != 0 || f->Visibility != Visibility) continue;
        sectionLine();
        Write(memberIndent + f->GetDeclarationText(0) + kCrLf);
        fields = true;
    }
    bool methods = false;
    for (int i = 0; i < Class->Methods->Count(); ++i) {
        TMethodDescription* m = Class->Methods->Items(i);
        if (m->Visibility != Visibility) continue;
        sectionLine();
        // A blank line parts the methods from preceding fields, once.
        if (!methods && fields) Write(kCrLf);
        Write(memberIndent + m->GetDeclarationText(Abstract ? doAbstract : 0) + kCrLf);
        methods = true;
    }
    bool properties = false;
    for (int i = 0; i < Class->Fields->Count(); ++i) {
        TFieldDescription* f = Class->Fields->Items(i);
        if (f->IsProperty == 0 || f->Visibility != Visibility) continue;
        sectionLine();
        // Depends on methods alone: properties that directly follow fields get no blank line.
        if (!properties && methods) Write(kCrLf);
        Write(memberIndent + f->GetDeclarationText(0) + kCrLf);
        properties = true;
    }
}

void TSkeletonExporter::ExportClassImplementation(TClassDescription* Class) {
    bool any = false;
    // Looks for one method that is not abstract before anything is written, so a class with no
    // methods, or only abstract ones, gets no banner. The loop stops at the first hit.
    for (int i = 0; i < Class->Methods->Count() && !any; ++i)
        any = (Class->Methods->Items(i)->Directives & mdAbstract) == 0;
    if (!any) return;
    Write(std::string(kCrLf) + "(*" + kCrLf + "  Implementation of " + kCrLf + "    Class:    " + Class->Name + kCrLf +
          "    Ancestor: " + Class->GetAncestorName() + kCrLf + "*)" + kCrLf + kCrLf);
    for (int i = 0; i < Class->Methods->Count(); ++i) {
        TMethodDescription* m = Class->Methods->Items(i);
        if (m->Directives & mdAbstract) continue;
        Write(m->GetImplementationText(0) + kCrLf + kCrLf);
    }
    Write(std::string(kCrLf) + "(* End of Implementation of class " + Class->Name + "*)" + kCrLf + kCrLf);
}
