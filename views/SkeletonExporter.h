// The Pascal text skeleton of a class, or of the subtree below it, that the
// class hierarchy window exports: forward declarations, class declarations,
// implementation stubs, an ASCII drawing of the hierarchy, optionally
// wrapped as a unit. It walks any tree through a node adapter, reports to a
// progress interface and hands the finished text to a sink (a file or the
// clipboard), so it runs and is tested without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TClassDescription;
class TTreeNode;

namespace mirvane::skeleton {
// Option bits of the export dialog.
enum : uint8_t {
    soDeclarations = 1,
    soImplementations = 2,
    soHierarchy = 4,
    soOpenFile = 8,
    soUnit = 16,
    soAbstract = 32,
    soTreeLines = 64,
};
// The target name that means the clipboard (compared exactly).
inline constexpr const char* kClipboardTarget = "*CLIPBOARD*";
}  // namespace mirvane::skeleton

using TSkeletonNode = const void*;

// A tree as the exporter walks it: a node's class (none for a node without
// one, such as a root) and its children in order.
class TSkeletonNodeAdapter {
public:
    virtual ~TSkeletonNodeAdapter() = default;
    virtual TClassDescription* NodeClass(TSkeletonNode Node) const = 0;
    // Appends the node's children, in order, to Out.
    virtual void GetChildren(TSkeletonNode Node, std::vector<TSkeletonNode>& Out) const = 0;
};

// Tree view nodes whose data is a class (or nothing).
class TTreeNodeSkeletonAdapter : public TSkeletonNodeAdapter {
public:
    TClassDescription* NodeClass(TSkeletonNode Node) const override;
    void GetChildren(TSkeletonNode Node, std::vector<TSkeletonNode>& Out) const override;
};

class TSkeletonProgress {
public:
    virtual ~TSkeletonProgress() = default;
    // A new part; Range is the number of nodes below the exported one.
    virtual void Start(const std::string& Message, int Range) = 0;
    // One class written.
    virtual void Step(const std::string& ClassName) = 0;
};

class TSkeletonSink {
public:
    virtual ~TSkeletonSink() = default;
    virtual void Deliver(const std::string& Text) = 0;
};

// Replaces the file through a temporary file and a rename; EFCreateError
// when that fails, the old file untouched.
class TSkeletonFileSink : public TSkeletonSink {
public:
    explicit TSkeletonFileSink(std::string AFileName) : FileName(std::move(AFileName)) {}
    void Deliver(const std::string& Text) override;
    std::string FileName;
};

// The text replaces the clipboard's text.
class TSkeletonClipboardSink : public TSkeletonSink {
public:
    void Deliver(const std::string& Text) override;
};

// The clipboard sink for "*CLIPBOARD*", else the file sink.
std::unique_ptr<TSkeletonSink> NewSkeletonSink(const std::string& FileName);

class TSkeletonExporter {
public:
    // Progress may be none.
    TSkeletonExporter(const TSkeletonNodeAdapter& ANodes, TSkeletonProgress* AProgress)
        : Nodes(ANodes), Progress(AProgress) {}

    // The whole text for Node; FileName names the unit.
    std::string Export(TSkeletonNode Node, const std::string& FileName, bool ADerived, uint8_t Options);

    // (Level + 1) * 4 blanks; with tree lines a bar every four columns, then
    // "|-- " (empty for a level below 1).
    static std::string TreeLinePrefix(int Level, bool TreeLines);
    // The file name without its folder (either separator), cut before its
    // first ".".
    static std::string UnitName(const std::string& FileName);
    // Nodes below Node, Node not counted.
    int CountNodes(TSkeletonNode Node) const;

    void ExportHierarchyTree(TSkeletonNode Node, int Level, bool TreeLines);
    void ExportForwardDeclarations(TSkeletonNode Node);
    void ExportClasses(TSkeletonNode Node, bool Declarations, bool Abstract);
    void ExportClassDeclaration(TClassDescription* Class, bool Abstract);
    void ExportMemberDeclarations(TClassDescription* Class, bool Abstract, uint8_t Visibility);
    void ExportClassImplementation(TClassDescription* Class);

    std::string Text;
    bool Derived = true;

private:
    void Write(const std::string& S) { Text += S; }
    // Pushes the children of Node onto a walk's stack, last first, so the
    // walk meets them in order.
    void PushChildren(TSkeletonNode Node, std::vector<TSkeletonNode>& Work) const;
    void Step(TClassDescription* Class);
    // Pre-order from Node, every class visited and stepped.
    void ForEachExported(TSkeletonNode Node, const std::function<void(TClassDescription*)>& Visit);
    void StartPart(const char* Message, TSkeletonNode Node);

    const TSkeletonNodeAdapter& Nodes;
    TSkeletonProgress* Progress;
};
