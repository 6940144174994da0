#include "views/ClassViewSync.h"

#include <optional>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/model/SourceUtils.h"
#include "core/project/ClassMemberFilter.h"
#include "core/project/FilterList.h"
#include "win/FolderListing.h"
#include "win/Resources.h"

namespace {

std::string Caption(const TNamedObject* Object, int Style) {
    return ShortenText(Object->GetDisplayText(Style), kNodeCaptionLimit);
}

void SetCaption(TTreeNode* Node, const std::string& Text) {
    if (Node->Text() != Text) Node->SetText(Text);
}

void SetImages(TTreeNode* Node, int Image) {
    if (Node->ImageIndex() != Image) Node->SetImageIndex(Image);
    if (Node->SelectedIndex() != Image) Node->SetSelectedIndex(Image);
}

void SetHasChildren(TTreeNode* Node, bool Value) {
    if (Node->HasChildren() != Value) Node->SetHasChildren(Value);
}

// The deletion hook resets the records of every node that goes; the
// object's view reset then reaches the objects below it that had none.
void DeleteModelNode(TTreeNode* Node, TRepObject* Object, int View) {
    Node->Delete();
    Object->Changed(View);
}

// The node of Object, created after Prev when it has none; caption and
// images set either way.
TTreeNode* EnsureNode(TCustomTreeView* Tree, TTreeNode* Parent, TTreeNode* Prev, int View, TRepObject* Object,
                      const std::string& Text, int Image) {
    TTreeNode* node = ViewNode(Object, View);
    if (node == nullptr) node = InsertModelNode(Tree, Parent, Prev, View, Object, Text);
    SetCaption(node, Text);
    SetImages(node, Image);
    return node;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records and the deletion hook

TRepObject* NodeObject(TTreeNode* Node) {
    return Node != nullptr ? static_cast<TRepObject*>(Node->Data()) : nullptr;
}

TRepresentation* ViewRecord(TRepObject* Object, int View) {
    return Object->Representations()->GetRepresentation(View);
}

TTreeNode* ViewNode(TRepObject* Object, int View) {
    TRepresentation* rec = ViewRecord(Object, View);
    return rec != nullptr ? static_cast<TTreeNode*>(rec->Data) : nullptr;
}

bool MembersFilled(TRepObject* Object, int View) {
    TRepresentation* rec = ViewRecord(Object, View);
    return rec != nullptr && static_cast<uint8_t>(rec->Flag) != 0;
}

void SetMembersFilled(TRepObject* Object, int View, bool Filled) {
    if (TRepresentation* rec = ViewRecord(Object, View)) rec->Flag = Filled ? 1 : 0;
}

void ClassViewNodeDeleted(TTreeNode* Node, int View) {
    TRepObject* object = NodeObject(Node);
    if (object == nullptr || !object->HasRepresentations()) return;
    TRepresentation* rec = object->Representations()->GetRepresentation(View);
    if (rec != nullptr && rec->Data == Node) rec->Reset();
}

void LinkClassViewTree(TCustomTreeView* Tree, int View) {
    TTVExpandedEvent previous = Tree->OnDeletion;
    Tree->OnDeletion = [View, previous](TObject* Sender, TTreeNode* Node) {
        ClassViewNodeDeleted(Node, View);
        if (previous) previous(Sender, Node);
    };
}

// ---------------------------------------------------------------------------
// The walks

TTreeNode* InsertModelNode(TCustomTreeView* Tree, TTreeNode* Parent, TTreeNode* Prev, int View,
                           TRepObject* Object, const std::string& Caption) {
    TTreeNodes* items = Tree->Items();
    TTreeNode* node;
    if (Prev != nullptr) {
        if (TTreeNode* next = Prev->GetNextSibling()) node = items->InsertObject(next, Caption, Object);
        else node = items->AddChildObject(Parent, Caption, Object);
    } else {
        node = items->AddChildObjectFirst(Parent, Caption, Object);
    }
    ViewRecord(Object, View)->Data = node;
    return node;
}

void SyncClassNode(TCustomTreeView* Tree, TTreeNode* Parent, TClassDescription* Class, int View, int Style,
                   TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, TTreeNode*& Prev,
                   bool AllFiles, const std::string& FileName) {
    TTreeUpdateScope update(Tree);
    TTreeNode* node = ViewNode(Class, View);
    if (!AllFiles && Class->FileName() != FileName) {
        if (node != nullptr) Prev = node;
        return;
    }
    if (Class->Valid == 0 || (ClassFilter != nullptr && !MatchesClass(Class, ClassFilter))) {
        if (node != nullptr) DeleteModelNode(node, Class, View);
        return;
    }
    if (node != nullptr && node->Parent() != Parent) {
        // The class joined or left a domain: its node below the old parent
        // goes, with its view state, and a new one is made here.
        DeleteModelNode(node, Class, View);
    }
    std::string text = Caption(Class, Style);
    int image = GetClassImageIndex(Class);
    node = EnsureNode(Tree, Parent, Prev, View, Class, text, image);
    if (MembersFilled(Class, View)) {
        TTreeNode* memberPrev = nullptr;
        SyncMemberNodes(Tree, node, Class, View, Style, MemberFilter, memberPrev);
        if (!Class->HasMembers()) {
            SetHasChildren(node, false);
        } else if (node->Count() == 0) {
            // Every member is filtered out: start over unfilled, so that the
            // next expansion fills the node again.
            DeleteModelNode(node, Class, View);
            node = InsertModelNode(Tree, Parent, Prev, View, Class, text);
            SetImages(node, image);
            node->SetHasChildren(true);
            SetMembersFilled(Class, View, false);
        }
    } else {
        SetHasChildren(node, Class->HasMembers());
    }
    Prev = node;
}

void SyncClassNodeKeepExpanded(TCustomTreeView* Tree, TTreeNode* Parent, TClassDescription* Class, int View,
                               int Style, TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter,
                               TTreeNode*& Prev, bool AllFiles, const std::string& FileName) {
    TTreeNode* before = ViewNode(Class, View);
    bool expanded = before != nullptr && before->Expanded();
    SyncClassNode(Tree, Parent, Class, View, Style, MemberFilter, ClassFilter, Prev, AllFiles, FileName);
    if (before != nullptr && ViewNode(Class, View) == before && Prev == before && before->Expanded() != expanded)
        before->SetExpanded(expanded);
}

void SyncClassNodes(TCustomTreeView* Tree, TTreeNode* Parent, TCommonClassList* ClassList, int View, int Style,
                    TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, TTreeNode*& Prev,
                    bool AllFiles, const std::string& FileName) {
    TTreeUpdateScope update(Tree);
    TTreeNode* run = nullptr;
    for (int i = 0; i < ClassList->Count(); ++i)
        SyncClassNodeKeepExpanded(Tree, Parent, ClassList->Items(i), View, Style, MemberFilter, ClassFilter, run,
                                  AllFiles, FileName);
    if (run != nullptr) Prev = run;
}

void SyncNestedClassNodes(TCustomTreeView* Tree, TTreeNode* Parent, TCommonClassList* ClassList, int View,
                          int Style, TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter,
                          TTreeNode*& Prev, bool AllFiles, const std::string& FileName) {
    SyncClassNodes(Tree, Parent, ClassList, View, Style, MemberFilter, ClassFilter, Prev, AllFiles, FileName);
}

void SyncClassNodesWithoutDomain(TCustomTreeView* Tree, TTreeNode* Parent, TCommonClassList* ClassList, int View,
                                 int Style, TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter,
                                 TTreeNode*& Prev, bool AllFiles, const std::string& FileName) {
    TTreeUpdateScope update(Tree);
    for (int i = 0; i < ClassList->Count(); ++i) {
        TClassDescription* c = ClassList->Items(i);
        if (c->Domain == nullptr)
            SyncClassNodeKeepExpanded(Tree, Parent, c, View, Style, MemberFilter, ClassFilter, Prev, AllFiles,
                                      FileName);
    }
}

void SyncDomainClassNodes(TCustomTreeView* Tree, TTreeNode* DomainNode, TDomain* Domain, int View, int Style,
                          TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, bool AllFiles,
                          const std::string& FileName) {
    TTreeUpdateScope update(Tree);
    TTreeNode* prev = nullptr;
    for (int i = 0; i < Domain->Count(); ++i)
        SyncClassNodeKeepExpanded(Tree, DomainNode, Domain->Items(i), View, Style, MemberFilter, ClassFilter, prev,
                                  AllFiles, FileName);
}

void SyncDomainNodes(TCustomTreeView* Tree, TTreeNode* Parent, TClasslist* ClassList, int View, int Style,
                     TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, TTreeNode*& Prev,
                     bool AllFiles, const std::string& FileName) {
    if (!ClassList->Domains) return;
    TTreeUpdateScope update(Tree);
    TDomainList* domains = ClassList->Domains.get();
    for (int i = 0; i < domains->Count(); ++i) {
        TDomain* domain = domains->Items(i);
        TTreeNode* before = ViewNode(domain, View);
        bool expanded = before != nullptr && before->Expanded();
        TTreeNode* node = EnsureNode(Tree, Parent, Prev, View, domain, Caption(domain, Style), GetDomainImageIndex());
        SyncDomainClassNodes(Tree, node, domain, View, Style, MemberFilter, ClassFilter, AllFiles, FileName);
        if (node->Expanded() != expanded) node->SetExpanded(expanded);
        Prev = node;
    }
}

void SyncMemberNodes(TCustomTreeView* Tree, TTreeNode* ClassNode, TClassDescription* Class, int View, int Style,
                     TClassMemberFilter* MemberFilter, TTreeNode*& Prev) {
    TTreeUpdateScope update(Tree);
    if (Class->HasNestedClasses())
        SyncNestedClassNodes(Tree, ClassNode, Class->NestedClasses.get(), View, Style, MemberFilter, nullptr, Prev,
                             true, std::string());
    SyncFieldNodes(Tree, ClassNode, Class->Fields.get(), View, Style, MemberFilter, Prev);
    SyncMethodNodes(Tree, ClassNode, Class->Methods.get(), View, Style, MemberFilter, Prev);
}

void SyncFieldNodes(TCustomTreeView* Tree, TTreeNode* ClassNode, TFieldDescriptionList* FieldList, int View,
                    int Style, TClassMemberFilter* MemberFilter, TTreeNode*& Prev) {
    TTreeUpdateScope update(Tree);
    for (int i = 0; i < FieldList->Count(); ++i) {
        TFieldDescription* f = FieldList->Items(i);
        int kind = f->IsProperty != 0 ? TClassMemberFilter::mfProperty : TClassMemberFilter::mfField;
        bool shown = MemberFilter == nullptr || MemberFilter->IsShown(kind, f->Visibility);
        if (f->Valid != 0 && shown) {
            Prev = EnsureNode(Tree, ClassNode, Prev, View, f, Caption(f, Style), GetFieldImageIndex(f));
        } else if (TTreeNode* node = ViewNode(f, View)) {
            DeleteModelNode(node, f, View);
        }
    }
}

void SyncMethodNodes(TCustomTreeView* Tree, TTreeNode* ParentNode, TMethodDescriptionList* MethodList, int View,
                     int Style, TClassMemberFilter* MemberFilter, TTreeNode*& Prev) {
    TTreeUpdateScope update(Tree);
    bool routines = dynamic_cast<TRoutineList*>(MethodList) != nullptr;
    for (int i = 0; i < MethodList->Count(); ++i) {
        TMethodDescription* m = MethodList->Items(i);
        bool shown = routines || MemberFilter == nullptr ||
                     MemberFilter->IsShown(TClassMemberFilter::mfMethod, m->Visibility);
        if (m->Valid != 0 && shown) {
            Prev = EnsureNode(Tree, ParentNode, Prev, View, m, Caption(m, Style), GetMethodImageIndex(m));
        } else if (TTreeNode* node = ViewNode(m, View)) {
            DeleteModelNode(node, m, View);
        }
    }
}

void SyncRoutinesNode(TCustomTreeView* Tree, TTreeNode* Root, TClasslist* ClassList, int View, int Style,
                      TTreeNode*& Prev) {
    TRoutineList* list = ClassList->Routines.get();
    if (list == nullptr) return;
    TTreeUpdateScope update(Tree);
    TTreeNode* node = ViewNode(list, View);
    if (node == nullptr) node = InsertModelNode(Tree, Root, Prev, View, list, mirvane::LoadStr(kRoutinesCaption));
    SetImages(node, GetRoutinesImageIndex());
    if (Prev != nullptr && node->GetPrevSibling() != Prev) {
        node->MoveTo(Prev, naInsert);
        Prev->MoveTo(node, naInsert);
    }
    Prev = node;
    if (MembersFilled(list, View)) {
        TTreeNode* routinePrev = nullptr;
        SyncMethodNodes(Tree, node, list, View, Style, nullptr, routinePrev);
    } else {
        SetHasChildren(node, list->Count() > 0);
    }
}

bool SyncClassView(TCustomTreeView* Tree, TTreeNode* Root, TClasslist* ClassList, int View, int Style,
                   TClassMemberFilter* MemberFilter, TFilterDescription* ClassFilter, bool DomainsBefore,
                   bool AllFiles, bool ShowRoutines, bool ShowDomains, const std::string& FileName) {
    TModelTryLock lock(ClassList);
    if (!lock) return false;
    TTreeUpdateScope update(Tree);
    TTreeNode* prev = nullptr;
    if (ShowDomains) {
        if (DomainsBefore) {
            SyncDomainNodes(Tree, Root, ClassList, View, Style, MemberFilter, ClassFilter, prev, AllFiles, FileName);
            SyncClassNodesWithoutDomain(Tree, Root, ClassList, View, Style, MemberFilter, ClassFilter, prev,
                                        AllFiles, FileName);
        } else {
            SyncClassNodesWithoutDomain(Tree, Root, ClassList, View, Style, MemberFilter, ClassFilter, prev,
                                        AllFiles, FileName);
            SyncDomainNodes(Tree, Root, ClassList, View, Style, MemberFilter, ClassFilter, prev, AllFiles, FileName);
        }
    } else {
        SyncClassNodes(Tree, Root, ClassList, View, Style, MemberFilter, ClassFilter, prev, AllFiles, FileName);
    }
    if (ShowRoutines) SyncRoutinesNode(Tree, Root, ClassList, View, Style, prev);
    return true;
}

bool SyncFileView(TCustomTreeView* Tree, TTreeNode* Root, TFilesList* FilesList, TStringList* ExcludeList,
                  bool IsProject, int View, TClasslist* Model) {
    std::optional<TModelTryLock> lock;
    if (Model != nullptr) {
        lock.emplace(Model);
        if (!*lock) return false;
    }
    TTreeUpdateScope update(Tree);
    // Each file's image asks whether its form file exists; a missing one
    // would read the whole folder once per file.
    mirvane::FolderListingScope listings;
    TTreeNode* prev = nullptr;
    for (int i = 0; i < FilesList->Count(); ++i) {
        TFileDescription* file = FilesList->Items(i);
        TTreeNode* node = ViewNode(file, View);
        if (file->Mark == 0) {
            if (node != nullptr) DeleteModelNode(node, file, View);
            continue;
        }
        int image = GetFileImageIndex(file);
        int found = 0;
        if (IsProject && ExcludeList != nullptr && ExcludeList->Find(file->GetFullName(), found)) image += 2;
        node = EnsureNode(Tree, Root, prev, View, file, Caption(file, 0), image);
        if (prev != nullptr && node->GetPrev() != prev) node->MoveTo(prev, naAdd);
        prev = node;
    }
    return true;
}
