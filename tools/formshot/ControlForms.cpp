// The add-in's shared controls, each on the form that shows it.
#include "controls/ImageStrips.h"
#include "controls/MVProgressDLG.h"
#include "controls/SplitterControl.h"
#include "controls/StructureViewers.h"
#include "controls/TreeTools.h"
#include "controls/TreeViewExt.h"
#include "tools/formshot/FormGallery.h"

#include <memory>
#include <vector>

namespace {

TCustomForm* BuildProgress(TComponent* Owner) {
    auto* dlg = mirvane::Make<TMVProgressDLG>(Owner);
    dlg->Start("Parsing external files...", 0, 40);
    for (int i = 0; i < 22; ++i) dlg->Step("Classes.pas", -1);
    dlg->Hide();
    return dlg;
}

// A class tree in the model's images, the selection on a class whose name
// is too long for the tree.
TCustomForm* BuildTreeExt(TComponent* Owner) {
    TForm* form = mirvane::Make<TForm>(Owner);
    form->SetName("TreeExtForm");
    form->SetCaption("Classes");
    form->SetBorderStyle(bsSizeToolWin);
    form->SetClientWidth(240);
    form->SetClientHeight(200);
    auto* images = new TImageList(form);
    images->SetWidth(16);
    images->SetHeight(16);
    mirvane::LoadImageStrip(images, "MIRVANE_RESID_CLASSVIEW");
    auto* tree = new TTreeViewExt(form);
    tree->SetName("TreeView");
    tree->SetParent(form);
    tree->SetAlign(alClient);
    tree->SetImages(images);
    tree->SetHideSelection(false);
    TTreeNodes* items = tree->Items();
    auto add = [&](TTreeNode* parent, const std::string& text, int image) {
        TTreeNode* n = parent ? items->AddChild(parent, text) : items->Add(nullptr, text);
        n->SetImageIndex(image);
        n->SetSelectedIndex(image);
        return n;
    };
    TTreeNode* root = add(nullptr, "Sketchpad - Classes", 0);
    TTreeNode* shape = add(root, "TShape", 1);
    add(shape, "FColor", 4);
    add(shape, "Paint", 5);
    add(shape, "Color", 8);
    add(shape, "TShape", 11);
    add(shape, "~TShape", 12);
    TTreeNode* form1 = add(root, "TSketchForm", 16);
    TTreeNode* deep = add(form1, "TSketchFormCommandDispatcherWithAVeryLongDescriptiveName", 1);
    add(root, "IDrawable", 15);
    add(root, "TPoint3D", 21);
    ExpandParents(deep, false);
    shape->Expand(false);
    tree->SetSelected(deep);
    return form;
}

// The member chooser of the member dialogs: classes under their heading,
// a class's members under it; the closed box shows the chosen class.
TCustomForm* BuildImageCombo(TComponent* Owner) {
    TForm* form = mirvane::Make<TForm>(Owner);
    form->SetName("ImageComboForm");
    form->SetCaption("Choose a member");
    form->SetBorderStyle(bsDialog);
    form->SetClientWidth(260);
    form->SetClientHeight(76);
    auto* images = new TImageList(form);
    images->SetWidth(16);
    images->SetHeight(16);
    mirvane::LoadImageStrip(images, "MIRVANE_RESID_CLASSVIEW");
    struct Item {
        const char* Text;
        int Indent, Image;
    };
    static const Item classes[] = {{"Project classes", 0, 0}, {"TShape", 1, 1}, {"TSketchForm", 1, 16}};
    static const Item members[] = {{"TShape", 0, 1}, {"FColor", 1, 4}, {"Paint", 1, 5}, {"Color", 1, 8}};
    int top = 10;
    for (const auto& list : {std::vector<Item>(std::begin(classes), std::end(classes)),
                             std::vector<Item>(std::begin(members), std::end(members))}) {
        auto* box = new TImageListComboBox(form);
        box->SetParent(form);
        box->SetBounds(10, top, 240, box->Height());
        box->SetImageList(images);
        box->SetIndentWidth(12);
        for (const Item& i : list) box->Items()->Add(i.Text);
        box->OnGetItemViewProps = [list](TObject*, int Index, int& Indent, int& Image) {
            Indent = list.at(static_cast<size_t>(Index)).Indent;
            Image = list.at(static_cast<size_t>(Index)).Image;
        };
        box->SetItemIndex(list.size() > 3 ? 2 : 1);
        top += box->Height() + 10;
    }
    return form;
}

// Two panes and the bar between them, the bar dragged 40 pixels down: the
// band shows where it will go.
class TSplitDemo : public TForm {
public:
    explicit TSplitDemo(TComponent* Owner) : TForm(Owner), Split(std::make_unique<TSplitControl>(this)) {
        SetName("SplitForm");
        SetCaption("Class Hierarchy");
        SetBorderStyle(bsSizeToolWin);
        SetClientWidth(240);
        SetClientHeight(180);
        Pane(TRect(0, 0, 240, 70), "Classes");
        Bar = Pane(TRect(0, 70, 240, 74), "");
        Bar->SetBevelOuter(bvRaised);
        Pane(TRect(0, 74, 240, 180), "Routines");
    }
    // The drag ends with the form, the band erased.
    ~TSplitDemo() override { Split.reset(); }

    void Drag() {
        Split->BeginSplit(Bar, this, -60, 90, true);
        Split->MoveSplit(0, 40);
    }

private:
    TPanel* Pane(const TRect& R, const std::string& Caption) {
        auto* p = new TPanel(this);
        p->SetParent(this);
        p->SetBevelOuter(bvLowered);
        p->SetColor(clWindow);
        p->SetCaption(Caption);
        p->SetBounds(R.left, R.top, R.Width(), R.Height());
        return p;
    }
    std::unique_ptr<TSplitControl> Split;
    TPanel* Bar = nullptr;
};

[[maybe_unused]] const bool registered = [] {
    mirvane::gallery::RegisterForm(
        "mirvol.split", "a pane splitter in the middle of a drag",
        [](TComponent* Owner) { return mirvane::Make<TSplitDemo>(Owner); },
        [](TCustomForm* Form) { static_cast<TSplitDemo*>(Form)->Drag(); });
    mirvane::gallery::RegisterForm("mirvol.imagecombo", "two image-list combo boxes of the member dialogs",
                                   BuildImageCombo);
    mirvane::gallery::RegisterForm("mirvol.progress", "the progress dialog half way through a run", BuildProgress);
    mirvane::gallery::RegisterForm("mirvol.treeext", "a class tree of the tree view extension", BuildTreeExt);
    return true;
}();

}  // namespace
