// Keeps the class browser's class tree and file tree in step with the model
// without rebuilding them: per model object the walks create, update, move
// or delete that object's node, so nodes that stay keep their identity,
// selection and expansion across a re-parse.
//
// The link between an object and its node is the object's record for the
// window's view slot: Data holds the node, Flag the members-filled mark of
// a class or of the routine list. A node's data is its object as a
// TRepObject*.
//
// A node is deleted only together with a reset of its object's record:
// LinkClassViewTree installs the tree's OnDeletion hook that clears the
// record of every node that goes, whatever deleted it; the walks rely on it.
//
// The walks that take a class list read it under its lock: they try-enter
// it (re-entrant inside a broadcast) and answer false, changing nothing,
// when a parse run holds it. Every walk brackets the tree's updates.
#pragma once

#include <string>

#include "vcl/ComCtrls.h"

class TClassDescription;
class TClassMemberFilter;
class TClasslist;
class TCommonClassList;
class TDomain;
class TFieldDescriptionList;
class TFilesList;
class TFilterDescription;
class TMethodDescriptionList;
class TRepObject;
class TRepresentation;
class TStringList;

// The longest caption a node shows.
inline constexpr int kNodeCaptionLimit = 230;
// The caption of the routines node.
inline constexpr unsigned kRoutinesCaption = 65356;

// Installs the deletion hook of a tree that shows View (any hook already
// set still runs after it).
void LinkClassViewTree(TCustomTreeView* Tree, int View);
// The hook's work, for a window that installs its own OnDeletion.
void ClassViewNodeDeleted(TTreeNode* Node, int View);

// The object a node shows, or nil.
TRepObject* NodeObject(TTreeNode* Node);
// An object's record for View (created on first use); its node, or nil.
TRepresentation* ViewRecord(TRepObject* Object, int View);
TTreeNode* ViewNode(TRepObject* Object, int View);
// The members-filled mark (set by the browser when it expands a node).
bool MembersFilled(TRepObject* Object, int View);
void SetMembersFilled(TRepObject* Object, int View, bool Filled);

// Begin-update and end-update of a tree for a scope, on every path.
class TTreeUpdateScope {
public:
    explicit TTreeUpdateScope(TCustomTreeView* Tree) : FItems(Tree->Items()) { FItems->BeginUpdate(); }
    ~TTreeUpdateScope() { FItems->EndUpdate(); }
    TTreeUpdateScope(const TTreeUpdateScope&) = delete;
    TTreeUpdateScope& operator=(const TTreeUpdateScope&) = delete;

private:
    TTreeNodes* FItems;
};

TTreeNode* InsertModelNode(TCustomTreeView* Tree, TTreeNode* Parent, TTreeNode* Prev, int View,
                           TRepObject* Object, const std::string& Caption);

bool SyncClassView(TCustomTreeView* Tree, TTreeNode* Root, TClasslist* ClassList, int View, int Style,
                   TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, bool DomainsBefore,
                   bool AllFiles, bool ShowRoutines, bool ShowDomains, const std::string& FileName);
void SyncClassNodes(TCustomTreeView* Tree, TTreeNode* Parent, TCommonClassList* ClassList, int View, int Style,
                    TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, TTreeNode*& Prev,
                    bool AllFiles, const std::string& FileName);
void SyncNestedClassNodes(TCustomTreeView* Tree, TTreeNode* Parent, TCommonClassList* ClassList, int View,
                          int Style, TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter,
                          TTreeNode*& Prev, bool AllFiles, const std::string& FileName);
void SyncClassNodesWithoutDomain(TCustomTreeView* Tree, TTreeNode* Parent, TCommonClassList* ClassList, int View,
                                 int Style, TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter,
                                 TTreeNode*& Prev, bool AllFiles, const std::string& FileName);
void SyncDomainNodes(TCustomTreeView* Tree, TTreeNode* Parent, TClasslist* ClassList, int View, int Style,
                     TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, TTreeNode*& Prev,
                     bool AllFiles, const std::string& FileName);
void SyncDomainClassNodes(TCustomTreeView* Tree, TTreeNode* DomainNode, TDomain* Domain, int View, int Style,
                          TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, bool AllFiles,
                          const std::string& FileName);
void SyncClassNodeKeepExpanded(TCustomTreeView* Tree, TTreeNode* Parent, TClassDescription* Class, int View,
                               int Style, TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter,
                               TTreeNode*& Prev, bool AllFiles, const std::string& FileName);
void SyncClassNode(TCustomTreeView* Tree, TTreeNode* Parent, TClassDescription* Class, int View, int Style,
                   TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, TTreeNode*& Prev,
                   bool AllFiles, const std::string& FileName);
void SyncMemberNodes(TCustomTreeView* Tree, TTreeNode* ClassNode, TClassDescription* Class, int View, int Style,
                     TClassMemberFilter* MemberFilter, TTreeNode*& Prev);
void SyncFieldNodes(TCustomTreeView* Tree, TTreeNode* ClassNode, TFieldDescriptionList* FieldList, int View,
                    int Style, TClassMemberFilter* MemberFilter, TTreeNode*& Prev);
// A routine list shows every valid routine, whatever the member filter.
void SyncMethodNodes(TCustomTreeView* Tree, TTreeNode* ParentNode, TMethodDescriptionList* MethodList, int View,
                     int Style, TClassMemberFilter* MemberFilter, TTreeNode*& Prev);
void SyncRoutinesNode(TCustomTreeView* Tree, TTreeNode* Root, TClasslist* ClassList, int View, int Style,
                      TTreeNode*& Prev);
// Model: the class list whose lock guards FilesList (nil: the caller holds
// it). False, changing nothing, when the lock is taken.
bool SyncFileView(TCustomTreeView* Tree, TTreeNode* Root, TFilesList* FilesList, TStringList* ExcludeList,
                  bool IsProject, int View, TClasslist* Model = nullptr);
