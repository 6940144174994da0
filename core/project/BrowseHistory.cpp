#include "core/project/BrowseHistory.h"

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/ModelNames.h"
#include "core/project/ModelProvider.h"
#include "core/project/OptionReading.h"
#include "core/util/FileTools.h"
#include "vcl/IniFiles.h"

namespace {

bool IsProjectModel(TClasslist* ClassList) {
    TModelListProvider* provider = ModelListProvider();
    return provider && ClassList && ClassList == provider->ProjectModel();
}

}  // namespace

std::unique_ptr<TBrowseHistoryItem> TBrowseHistoryItem::CreateFor(TObject* ModelObject, TClasslist* ClassList) {
    auto item = std::make_unique<TBrowseHistoryItem>();
    item->IsProject = IsProjectModel(ClassList) ? 1 : 0;
    if (auto* cls = dynamic_cast<TClassDescription*>(ModelObject)) {
        item->Name = cls->Name;
        item->Kind = bhClass;
        item->ImageIndex = GetClassImageIndex(cls);
    } else if (auto* field = dynamic_cast<TFieldDescription*>(ModelObject)) {
        item->Name = field->Name;
        item->Kind = bhField;
        item->ImageIndex = GetFieldImageIndex(field);
        if (field->OwnerClass) item->ClassName = field->OwnerClass->Name;
    } else if (auto* routine = dynamic_cast<TProcDescription*>(ModelObject)) {
        // A routine is a method too: it is told apart first.
        item->Name = routine->Name;
        item->Kind = bhRoutine;
        item->ImageIndex = GetMethodImageIndex(routine);
    } else if (auto* method = dynamic_cast<TMethodDescription*>(ModelObject)) {
        item->Name = method->Name;
        item->Kind = bhMethod;
        item->ImageIndex = GetMethodImageIndex(method);
        if (method->OwnerClass) item->ClassName = method->OwnerClass->Name;
    }
    return item;
}

TObject* TBrowseHistoryItem::FindModelObject() const {
    TModelListProvider* provider = ModelListProvider();
    if (!provider) return nullptr;
    TClasslist* model = IsProject == 1 ? provider->ProjectModel() : provider->ExternalModel();
    if (!model) return nullptr;
    switch (Kind) {
    case bhClass: return model->FindClass(Name);
    case bhField: {
        TClassDescription* cls = model->FindClass(ClassName);
        return cls && cls->Fields ? cls->Fields->FindField(Name) : nullptr;
    }
    case bhMethod: {
        TClassDescription* cls = model->FindClass(ClassName);
        return cls && cls->Methods ? cls->Methods->FindMethod(Name) : nullptr;
    }
    case bhRoutine: return model->Routines ? model->Routines->FindRoutine(Name) : nullptr;
    default: return nullptr;
    }
}

std::string TBrowseHistoryItem::GetText() const {
    std::string text = ClassName.empty() ? Name : ClassName + "." + Name;
    return text + "," + IntToStr(Kind) + "," + IntToStr(IsProject) + "," + IntToStr(ImageIndex);
}

bool TBrowseHistoryItem::SetText(const std::string& Value) {
    if (Value.empty()) return false;
    std::string rest = Value, namePart, kind, isProject;
    SplitFirst(rest, ",", namePart);
    if (namePart.empty()) return false;
    SplitFirst(rest, ",", kind);
    SplitFirst(rest, ",", isProject);
    int kindValue = 0, projectValue = 0, imageValue = 0;
    if (!TryStrToInt(kind, kindValue) || !TryStrToInt(isProject, projectValue) || !TryStrToInt(rest, imageValue))
        return false;
    if (kindValue == bhInvalid) return false;
    std::string name = namePart, className;
    if (Pos(".", namePart) > 0) {
        SplitFirst(name, ".", className);
        // ".Bar" or "TFoo." names no symbol, and "..Bar" would save as a
        // value that reads back as another.
        if (className.empty()) return false;
    }
    if (name.empty()) return false;
    Name = name;
    ClassName = className;
    Kind = kindValue;
    IsProject = static_cast<uint8_t>(projectValue);
    ImageIndex = imageValue;
    return true;
}

// ---------------------------------------------------------------------------

TBrowseHistoryItem* TBrowseHistoryItemList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(mirvane::msg::SListIndexError, Index));
    return FItems[static_cast<size_t>(Index)].get();
}

class TBrowseHistoryItemList::TChangeBatch {
public:
    explicit TChangeBatch(TBrowseHistoryItemList& AList) : FList(AList) { ++FList.FBatchDepth; }
    ~TChangeBatch() {
        if (--FList.FBatchDepth == 0 && FList.FChangedInBatch) {
            FList.FChangedInBatch = false;
            // Also while a failure unwinds: the listener's own failure must
            // not end the process.
            try {
                if (FList.OnChange) FList.OnChange();
            } catch (...) {}
        }
    }
    TChangeBatch(const TChangeBatch&) = delete;
    TChangeBatch& operator=(const TChangeBatch&) = delete;

private:
    TBrowseHistoryItemList& FList;
};

void TBrowseHistoryItemList::Changed() { FChangedInBatch = true; }

void TBrowseHistoryItemList::Clear() {
    TChangeBatch batch(*this);
    if (FItems.empty()) return;
    FItems.clear();
    Changed();
}

void TBrowseHistoryItemList::Delete(int Index) {
    Items(Index);
    TChangeBatch batch(*this);
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TBrowseHistoryItemList::SetMaxCount(int Value) {
    TChangeBatch batch(*this);
    // An edited registry value may hold 0 or less; keep room for one entry.
    if (Value < 1) Value = 1;
    if (Value < Count()) {
        FItems.erase(FItems.begin(), FItems.begin() + (Count() - Value));
        Changed();
    }
    FMaxCount = Value;
}

void TBrowseHistoryItemList::Add(std::unique_ptr<TBrowseHistoryItem> Item) {
    TChangeBatch batch(*this);
    while (!FItems.empty() && Count() >= FMaxCount) FItems.erase(FItems.begin());
    FItems.push_back(std::move(Item));
    Changed();
}

void TBrowseHistoryItemList::AddSymbol(TClasslist* ClassList, TObject* ModelObject) {
    Add(TBrowseHistoryItem::CreateFor(ModelObject, ClassList));
}

void TBrowseHistoryItemList::RemoveStaleItems(TClasslist* ClassList) {
    TChangeBatch batch(*this);
    uint8_t side = IsProjectModel(ClassList) ? 1 : 0;
    for (int i = Count() - 1; i >= 0; --i) {
        TBrowseHistoryItem* item = FItems[static_cast<size_t>(i)].get();
        if ((item->IsProject == 1 ? 1 : 0) == side && !item->FindModelObject()) {
            FItems.erase(FItems.begin() + i);
            Changed();
        }
    }
}

void TBrowseHistoryItemList::LoadFromIni(const std::string& FileName, const std::string& Section) {
    TChangeBatch batch(*this);
    Clear();
    TIniFile ini(FileName);
    int count = ini.ReadInteger(Section, "Count", 0);
    for (int i : mirvane::project::ExistingIndices(ini, Section, {"bh"}, count)) {
        auto item = std::make_unique<TBrowseHistoryItem>();
        if (item->SetText(ini.ReadString(Section, "bh" + IntToStr(i), ""))) Add(std::move(item));
    }
}

void TBrowseHistoryItemList::SaveToIni(const std::string& FileName, const std::string& Section) {
    TIniFile ini(FileName);
    SaveToIni(&ini, Section);
    ini.UpdateFile();
}

void TBrowseHistoryItemList::SaveToIni(TIniFile* Ini, const std::string& Section) {
    Ini->WriteInteger(Section, "Count", Count());
    for (int i = 0; i < Count(); ++i)
        Ini->WriteString(Section, "bh" + IntToStr(i), FItems[static_cast<size_t>(i)]->GetText());
}
