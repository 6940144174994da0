// The add property dialog: a property of a Pascal or C++ class and, in the
// same undoable step, its storage field and its Get and Set methods with
// bodies built from the templates.
#pragma once

#include <memory>
#include <string>

#include "generate/code/NewDialog.h"

// What the add property dialog's inputs ask for, its texts trimmed.
struct TPropertyRequest {
    std::string Name, Type, Read, Write, Array, Index, Stored, Default;
    uint8_t Visibility = 0;
    bool CreateField = false;
    std::string FieldName;
    bool UseFieldForRead = false, UseFieldForWrite = false;
    bool CreateGet = false, CreateSet = false;
    // The members the accessors implement with, when their boxes are on.
    bool ImplementRead = false, ImplementWrite = false;
    std::string ImplGetMember, ImplSetMember;
};

// The property, its storage field and its accessors for one request, with
// the accessors' bodies; whatever is not added to a class is freed with it.
struct TPropertyMembers {
    std::unique_ptr<TFieldDescription> Prop;
    std::unique_ptr<TFieldDescription> Field;
    std::unique_ptr<TMethodDescription> Getter;
    std::unique_ptr<TMethodDescription> Setter;
    std::string GetBody, SetBody;
};
TPropertyMembers BuildPropertyMembers(TClassDescription* Class, const TPropertyRequest& Request);

class TAddPropertyDLG : public TNewDialog {
public:
    explicit TAddPropertyDLG(TComponent* AOwner);

    void Reset() override;
    bool Apply() override;
    void LoadDefaults() override;
    void StoreDefaults() override;
    TImageListComboBox* GetClassesCombo() override { return ClassesCOB; }
    bool Execute(TClasslist* ClassList, TClassDescription* SelectedClass) override;

    TEdit* FieldNameEdit = nullptr;
    TComboBox* TypeCOB = nullptr;
    TImageListComboBox* ClassesCOB = nullptr;
    TImageList* ClassviewImageList = nullptr;
    TLabel* ClassLanguageModeL = nullptr;
    TRadioGroup* ProtectionRBG = nullptr;
    TGroupBox* DetailsGP = nullptr;
    TComboBox* ReadCOB = nullptr;
    TComboBox* WriteCOB = nullptr;
    TCheckBox* CreateGetMethodCHB = nullptr;
    TCheckBox* CreateSetMethodCHB = nullptr;
    TPanel* PropertyOptionsPanel = nullptr;
    TEdit* ArrayEdit = nullptr;
    TEdit* IndexEdit = nullptr;
    TEdit* StoredEdit = nullptr;
    TEdit* DefaultEdit = nullptr;
    TCheckBox* CreateFieldCHB = nullptr;
    TEdit* CreateFieldNameEdit = nullptr;
    TCheckBox* UseFieldForReadCHB = nullptr;
    TCheckBox* UseFieldForWriteCHB = nullptr;
    TCheckBox* ImplementReadCHB = nullptr;
    TComboBox* ImplFieldGetCOB = nullptr;
    TCheckBox* ImplementWriteCHB = nullptr;
    TComboBox* ImplFieldSetCOB = nullptr;
    TPanel* ImplementationTargetPanel = nullptr;
    TLabel* ImplementationTargetL = nullptr;
    TEdit* ImplementationTargetE = nullptr;
    TButton* ImplementationTargetBTN = nullptr;
    TButton* OkBTN = nullptr;
    TButton* CancelBTN = nullptr;
    TButton* ApplyBTN = nullptr;
    TButton* ResetBTN = nullptr;
    TCheckBox* IdentSyntaxCheckCHB = nullptr;

    void ClassesCOBChange(TObject* Sender);
    void FieldNameEditChange(TObject* Sender);
    void CreateFieldCHBClick(TObject* Sender);
    void CreateGetMethodCHBClick(TObject* Sender);
    void CreateSetMethodCHBClick(TObject* Sender);
    void ImplementReadCHBClick(TObject* Sender);
    void ImplementWriteCHBClick(TObject* Sender);
    void OnChangeValue(TObject* Sender);
    void ImplementationTargetBTNClick(TObject* Sender);
    void UpdateButtons();

protected:
    void LoadLists() override { LoadTypesList(TypeCOB); }
    int HelpTopic() const override { return htAddProperty; }

private:
    // The request the inputs make.
    TPropertyRequest Request() const;
    void SuggestNames();
    bool FUpdating = false;
};

bool ExecuteAddPropertyDialog(TClasslist* ClassList, TClassDescription* SelectedClass);
