#include "vcl/ControlDump.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"

namespace mirvane {

namespace {

std::string Quote(const std::string& Text) {
    std::string out = "\"";
    for (char c : Text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

void NodeLines(TTreeNode* First, int Indent, std::string& Out, bool NodeIds = false) {
    // Depth first without recursion: a deep tree must not exhaust the stack.
    std::vector<std::pair<TTreeNode*, int>> work;
    for (TTreeNode* n = First; n != nullptr; n = n->GetNextSibling()) work.emplace_back(n, Indent);
    std::reverse(work.begin(), work.end());
    while (!work.empty()) {
        auto [node, indent] = work.back();
        work.pop_back();
        Out.append(static_cast<size_t>(indent), ' ');
        Out += "node " + Quote(node->Text()) + " image " + std::to_string(node->ImageIndex()) + "/" +
               std::to_string(node->SelectedIndex());
        if (node->HasChildren()) Out += " children";
        if (node->Expanded()) Out += " expanded";
        if (node->Selected()) Out += " selected";
        if (NodeIds) Out += " id " + std::to_string(node->Serial());
        Out += '\n';
        size_t at = work.size();
        for (TTreeNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) work.emplace_back(c, indent + 2);
        std::reverse(work.begin() + static_cast<std::ptrdiff_t>(at), work.end());
    }
}

void ListLines(TCustomListView* List, int Indent, std::string& Out) {
    std::string pad(static_cast<size_t>(Indent), ' ');
    TListColumns* columns = List->Columns();
    if (columns->Count() > 0) {
        Out += pad + "columns";
        for (int i = 0; i < columns->Count(); ++i) Out += (i == 0 ? " " : " | ") + Quote(columns->Items(i)->Caption());
        Out += '\n';
    }
    TListItems* items = List->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TListItem* item = items->Item(i);
        Out += pad + "row " + Quote(item->Caption());
        TStrings* sub = item->SubItems();
        for (int j = 0; j < sub->Count(); ++j) Out += " | " + Quote(sub->Get(j));
        Out += '\n';
    }
}

void StatusLines(TStatusBar* Bar, int Indent, std::string& Out) {
    std::string pad(static_cast<size_t>(Indent), ' ');
    if (Bar->SimplePanel()) {
        Out += pad + "status " + Quote(Bar->SimpleText()) + '\n';
        return;
    }
    TStatusPanels* panels = Bar->Panels();
    for (int i = 0; i < panels->Count(); ++i) Out += pad + "panel " + Quote(panels->Items(i)->Text()) + '\n';
}

void ControlLines(TControl* Root, std::string& Out, bool NodeIds) {
    std::vector<std::pair<TControl*, int>> work{{Root, 0}};
    while (!work.empty()) {
        auto [c, indent] = work.back();
        work.pop_back();
        Out.append(static_cast<size_t>(indent), ' ');
        Out += c->ClassName() + " " + (c->Name().empty() ? std::string("-") : c->Name()) + " " + Quote(c->GetText()) +
               (c->Visible() ? " visible " : " hidden ") + std::to_string(c->Left()) + "," + std::to_string(c->Top()) +
               "," + std::to_string(c->Width()) + "," + std::to_string(c->Height()) + '\n';
        if (auto* tree = dynamic_cast<TCustomTreeView*>(c)) NodeLines(tree->Items()->GetFirstNode(), indent + 2, Out, NodeIds);
        if (auto* list = dynamic_cast<TCustomListView*>(c)) ListLines(list, indent + 2, Out);
        if (auto* bar = dynamic_cast<TStatusBar*>(c)) StatusLines(bar, indent + 2, Out);
        if (auto* w = dynamic_cast<TWinControl*>(c))
            for (int i = w->ControlCount() - 1; i >= 0; --i) work.emplace_back(w->Controls(i), indent + 2);
    }
}

}  // namespace

std::string DumpControls(TControl* Root, bool NodeIds) {
    std::string out;
    if (Root != nullptr) ControlLines(Root, out, NodeIds);
    return out;
}

std::string DumpTreeNodes(TCustomTreeView* Tree, int Indent) {
    std::string out;
    if (Tree != nullptr) NodeLines(Tree->Items()->GetFirstNode(), Indent, out);
    return out;
}

}  // namespace mirvane
