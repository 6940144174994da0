// The add field dialog: name, type and visibility of a new data field of a
// Pascal or C++ class, declared through the class's code generator.
#pragma once

#include "generate/code/NewDialog.h"

class TAddFieldDLG : public TNewDialog {
public:
    explicit TAddFieldDLG(TComponent* AOwner);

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
    TRadioGroup* ProtectionRBG = nullptr;
    TButton* OkBTN = nullptr;
    TButton* CancelBTN = nullptr;
    TButton* ApplyBTN = nullptr;
    TButton* ResetBTN = nullptr;
    TCheckBox* IdentSyntaxCheckCHB = nullptr;

    void OnChangeValue(TObject* Sender);

protected:
    void LoadLists() override { LoadTypesList(TypeCOB); }
    int HelpTopic() const override { return htAddField; }
};

bool ExecuteAddFieldDialog(TClasslist* ClassList, TClassDescription* SelectedClass);
